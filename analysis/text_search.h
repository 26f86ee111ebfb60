// The text search: which selected pages hold a piece of text, exactly.
// Pages are read and searched on worker threads; the calling thread lists
// the hits in page order, as a search of one page after the other would.
#pragma once

#include <vector>

#include "analysis/link_check.h"
#include "platform/text.h"

namespace hlc {

inline constexpr char16_t kSearchEndLine[] = u"---end---";

/// Appends to `hits` (which it empties first) the name of every selected page
/// whose text contains `searchText`, in list order, then "---end---". A page
/// that cannot be read leaves with PlatformError; the hits found before it
/// stay and no "---end---" is added. `jobs` as for LinkCheckRun. `pulse`,
/// when given, is called after each page; when it says to stop, the search
/// ends there, with the hits found so far and no "---end---".
void SearchSelectedPages(const Text& targetFolder,
                         const std::vector<PageItem>& pages,
                         const Text& searchText, std::vector<Text>& hits,
                         unsigned jobs = 0, RunPulse* pulse = nullptr);

}  // namespace hlc
