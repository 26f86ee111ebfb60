// The runner's report of a whole site (--site): one JSON object under the
// key "site", or a text for the reader grouped by target.
#pragma once

#include <ostream>
#include <string>

#include "platform/text.h"
#include "site_check/site_check.h"

namespace hlc::cli {

/// The site's object: its lists, paths relative to the top. The server
/// warnings only `withServerCheck`. Rows are put together on `threads`
/// threads (0: as many as the process may run on) and written in order.
void WriteSiteJson(const SiteReport& report, bool withServerCheck, std::ostream& out,
                   unsigned threads = 0);

/// The site's report in Japanese: counts, then each missing target and each
/// server warning once with the pages and lines that name it.
void WriteSitePlain(const SiteReport& report, const Text& sitePath, bool withServerCheck,
                    std::ostream& out);

/// 0 when nothing is missing, 1 when a target is missing (or, with the
/// server check, a warning of what breaks on the server), 2 when a folder or
/// page could not be read or not every page was read.
int SiteExitStatus(const SiteReport& report);

}  // namespace hlc::cli
