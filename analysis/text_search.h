// The text search: which selected pages hold a piece of text, exactly.
#pragma once

#include <vector>

#include "analysis/link_check.h"
#include "platform/text.h"

namespace hlc {

inline constexpr char16_t kSearchEndLine[] = u"---end---";

/// Appends to `hits` (which it empties first) the name of every selected page
/// whose text contains `searchText`, in list order, then "---end---". A page
/// that cannot be read leaves with PlatformError; the hits found before it
/// stay and no "---end---" is added.
void SearchSelectedPages(const Text& targetFolder,
                         const std::vector<PageItem>& pages,
                         const Text& searchText, std::vector<Text>& hits);

}  // namespace hlc
