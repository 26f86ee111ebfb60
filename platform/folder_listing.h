// The files of a folder under a mask, as the window's file lists show them:
// plain files only, hidden ones left out, one entry per matching pattern,
// sorted without regard to case in the user's locale.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/text.h"

namespace hlc {

/// The entries of `folder` for the ";"-separated `mask`. An empty pattern
/// matches nothing. Fails with IoError when the folder cannot be read.
std::vector<Text> ListFolderFiles(const Text& folder, const Text& mask);

/// ListFolderFiles for each of `masks`, from one reading of the folder.
std::vector<std::vector<Text>> ListFolderFiles(const Text& folder,
                                               const std::vector<Text>& masks);

/// The sub-folders of `folder` by bare name, hidden ones left out, in the
/// locale's case-insensitive order. Fails with IoError.
std::vector<Text> ListSubFolders(const Text& folder);

/// A folder's files and sub-folders by bare name, hidden ones left out.
struct FolderNames {
  std::vector<Text> files, folders;
};

/// What ListFolderFiles with "*" and ListSubFolders give, from one reading
/// of the folder and in no order: for a caller that looks names up rather
/// than shows them. Fails with IoError.
FolderNames ListFolderNames(const Text& folder);

/// A folder's files under each of `masks` (as ListFolderFiles gives them)
/// and the hidden files that those leave out, its sub-folders (as
/// ListSubFolders gives them) and the hidden sub-folders left out of those,
/// by bare name in the same order, and the files of any name that are
/// symbolic links, from one reading of the folder. Fails with IoError.
struct FolderContents {
  std::vector<std::vector<Text>> files;  // one list for each mask
  std::vector<std::vector<Text>> hiddenFiles;  // the same, of the hidden files
  std::vector<Text> folders;
  std::vector<Text> hiddenFolderNames;
  std::vector<Text> linkedFiles;  // not hidden; links that lead nowhere too
};
FolderContents ListFolderContents(const Text& folder, const std::vector<Text>& masks);

/// The absolute path of `path`, a folder or a file, with every symbolic
/// link (or junction) on the way resolved, the last level's too, in the
/// system's spelling: two names of one folder or file give the same. Empty
/// when it cannot be reached.
Text ResolvedPath(const Text& path);

/// Sorts names as the file lists keep them: without regard to case in the
/// user's locale, names that differ only in case in a fixed order.
void SortNamesForListing(std::vector<Text>& names);

}  // namespace hlc
