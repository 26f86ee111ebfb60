// The runner's report of a whole site (--site): one JSON object under the
// key "site", or a text for the reader grouped by target.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "external/external_links.h"
#include "platform/text.h"
#include "site_check/site_check.h"

namespace hlc::cli {

/// The site's object: its lists, paths relative to the top. The server
/// warnings only `withServerCheck`. Rows are put together on `threads`
/// threads (0: as many as the process may run on) and written in order.
/// `external`: the links to other sites as checked (with --external).
void WriteSiteJson(const SiteReport& report, bool withServerCheck, std::ostream& out,
                   unsigned threads = 0, const external::ExternalReport* external = nullptr);

/// The site's report in Japanese: counts, then each missing target and each
/// server warning once with the pages and lines that name it.
void WriteSitePlain(const SiteReport& report, const Text& sitePath, bool withServerCheck,
                    std::ostream& out, const external::ExternalReport* external = nullptr);

/// 0 when nothing is missing, 1 when a target is missing (or, with the
/// server check, a warning of what breaks on the server; with `external`, a
/// broken link to another site), 2 when a folder or page could not be read
/// or not every page was read.
int SiteExitStatus(const SiteReport& report, const external::ExternalReport* external = nullptr);

/// The links to other sites among the site's server warnings, each once
/// with every place, for the external check.
std::vector<external::ExternalLink> SiteExternalLinks(const SiteReport& report);

}  // namespace hlc::cli
