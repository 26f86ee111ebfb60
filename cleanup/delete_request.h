// The deletion of chosen files: the selected entries of the unreferenced-file
// list, joined to the folder, go to the recycle bin in one request.
#pragma once

#include <vector>

#include "platform/list_item.h"
#include "platform/recycle_bin.h"
#include "platform/text.h"

namespace hlc {

/// One row of the unreferenced-file list with its selection, in list order.
using ListEntry = ListItem;

/// For each selected entry, in list order: `targetFolder`, the system's
/// separator, the name and one NUL; then one more NUL. Nothing is quoted,
/// normalised or looked up, so a root folder gives a doubled separator.
Text BuildPathList(const Text& targetFolder, const std::vector<ListEntry>& entries);

/// The paths of a list in that form, in order; stops at the closing NUL.
std::vector<Text> SplitPathList(TextView pathList);

/// The names of the selected entries that now name a folder: a file listed
/// before may have been replaced by one since. Such an entry must never go to
/// the bin, which would take the folder with everything in it.
std::vector<Text> SelectedFolderNames(const Text& targetFolder,
                                      const std::vector<ListEntry>& entries);

/// The names of the selected entries whose path would name another entry
/// (PathNamesAnotherEntry): the bin would take that one, which may well be
/// a file that the pages use, and leave the listed one.
std::vector<Text> SelectedNamesOfAnotherEntry(const std::vector<ListEntry>& entries);

/// The message that names such entries, left out of the request.
Text AnotherEntryNamesMessage(const std::vector<Text>& names);

/// Hands the path list of the selected entries to `bin` in one request, also
/// when none is selected; with no entries at all `bin` is not called.
void DeleteSelectedFiles(const Text& targetFolder, const std::vector<ListEntry>& entries,
                         RecycleBin& bin);

}  // namespace hlc
