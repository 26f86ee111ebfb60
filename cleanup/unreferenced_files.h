// The clean-up's comparison: which files of the folder no recorded link names
// and that are not pages themselves.
#pragma once

#include <vector>

#include "platform/text.h"

namespace hlc {

/// Whether `name`'s extension, lower-cased, is ".htm" or ".html".
bool IsPageName(TextView name);

/// The entries of `fileList`, in order, that are not pages and that no entry
/// of `linkTargets` equals exactly (case counts, whole text against whole
/// text).
std::vector<Text> ListUnreferencedFiles(const std::vector<Text>& fileList,
                                        const std::vector<Text>& linkTargets);

}  // namespace hlc
