// Links to other sites, checked over the network: each distinct address
// once, a few requests at a time and at most two on one host, with HEAD
// where that tells enough and GET where the page itself is needed. Nothing
// here runs unless the user asks for it.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/text.h"

namespace hlc::external {

enum class LinkStatus {
  kOk,               // answered
  kMoved,            // answered at a new address that the old one moved to for good
  kBroken,           // not there (404, 410, other refusals), or a redirect loop
  kUnreachable,      // no answer: the host unknown, the connection refused or cut, TLS
  kSlow,             // no answer within the time-out
  kFragmentMissing,  // the page came, but without the #anchor
  kNotFetched,       // mailto: and other schemes: listed only
  kUnchecked,        // the run's time ran out first
};

/// What became of one link target.
struct LinkResult {
  Text target;           // as written
  LinkStatus status = LinkStatus::kOk;
  long httpStatus = 0;   // the last answer's status; 0 without one
  Text detail;           // why, in Japanese; empty for kOk
  Text newAddress;       // where a permanent redirect leads
  bool fromCache = false;

  bool operator==(const LinkResult&) const = default;
};

struct CheckSettings {
  long requestTimeoutMs = 15000;  // each request
  long runTimeoutMs = 600000;     // the whole run
  int maxConnections = 16;        // requests at once in all
  int maxPerHost = 2;             // requests at once on one host
  int retries = 2;                // after a 5xx, a cut connection or a time-out
  long backoffMs = 1000;          // before the first retry; doubled for each next
  long maxRetryAfterMs = 60000;   // the longest wait a 429's Retry-After gets
  long slowdownMs = 1000;         // between requests to a host that answered 429
  int maxRedirects = 10;
  std::string userAgent;          // empty: the program and its version
  // The certificates to trust instead of the system's store (PEM file).
  std::string caFile;
  // Host names resolved to given addresses ("host:port:address"), as curl's
  // CURLOPT_RESOLVE takes them.
  std::vector<std::string> resolve;
  bool useProxy = true;  // the environment's proxy settings, as curl reads them
  // Called on the checking thread after each address is settled, with the
  // addresses settled and in all, for a window's progress bar.
  std::function<void(std::size_t done, std::size_t total)> progress;
  // Asked on the checking thread between steps (at least every tenth of a
  // second); true ends the check, and what is left is reported unchecked.
  std::function<bool()> cancelled;
};

/// The User-Agent the program sends: its name and version.
std::string DefaultUserAgent();

/// Whether `target` is an address to fetch: http, https, or "//host".
bool IsFetchable(TextView target);

/// Checks `targets` (as written, each once) and says what became of each, in
/// the same order. Never throws for what the network does.
std::vector<LinkResult> CheckLinks(const std::vector<Text>& targets,
                                   const CheckSettings& settings = {});

}  // namespace hlc::external
