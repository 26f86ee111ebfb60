// The links of a site's pages to other sites, each checked once over the
// network (or taken from the cache of earlier runs) and reported with every
// page and line that names it.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "external/link_check.h"
#include "platform/text.h"
#include "server_check/warning_text.h"

namespace hlc::external {

struct ExternalLink {
  Text target;  // as written
  std::vector<WarningUse> uses;
  LinkResult result;
};

struct ExternalOptions {
  CheckSettings check;
  bool recheck = false;              // ask again even what the cache knows
  long long maxAgeSeconds = 86400;   // how long a cached result holds
  // Where the cache lives; unset: DefaultCacheFolder(), empty: no cache.
  std::optional<std::filesystem::path> cacheFolder;
};

struct ExternalReport {
  std::vector<ExternalLink> links;
  std::size_t fetched = 0;    // asked of a server in this run
  std::size_t fromCache = 0;  // known from an earlier one
  bool cacheDamaged = false;  // the cache file did not read, and was replaced
  std::optional<Text> cacheError;  // the cache could not be written
};

/// The targets of the server check's external-link warnings, each once with
/// every place, in the order first met.
std::vector<ExternalLink> ExternalLinksOf(const std::vector<WarningGroup>& groups);

/// Checks `links` (the cache first, unless `recheck`) and keeps what lasts.
ExternalReport CheckExternalLinks(std::vector<ExternalLink> links, const ExternalOptions& options);

/// Whether a link is broken: the exit status says so.
bool AnyBroken(const ExternalReport& report);

/// The name of a result as the JSON gives it ("broken", "moved", ...).
const char* StatusName(LinkStatus status);

/// The report as text: a caption with the counts, then each link with a
/// problem (or not fetched) once, with what is wrong and every place
/// (as the server check's warnings show them). Starts with an empty line.
Text ExternalLinksText(const ExternalReport& report, std::size_t lineLimit = 20);

}  // namespace hlc::external
