// The runner: what a user gets from ②, ③ and the search button right after
// the window opens on a folder, printed for a script.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

#include "analysis/link_check.h"
#include "cli/arguments.h"
#include "external/external_links.h"
#include "platform/text.h"
#include "server_check/server_check.h"

namespace hlc::cli {

struct Options {
  bool json = false;
  bool help = false;
  bool serverCheck = false;  // the second reading, for the web server
  // The links to other sites, checked over the network (with --server-check
  // or --site). Nothing else touches the network.
  bool external = false;
  external::ExternalOptions externalOptions;
  Text mask = u"*.*";
  unsigned jobs = 0;  // threads that check pages; 0: as many as the process may run at once
  std::optional<Text> search;
  std::optional<Text> folder;  // with --site, the site's top
  bool site = false;           // every folder under the top, one report
  std::optional<Text> siteTop;   // --site-top: the top of the site the folder is in
  std::optional<Text> sitePath;  // the address path at which the top is served
};

/// What one run found, in the window's lists.
struct Outcome {
  Text targetFolder;
  std::vector<Text> pages;
  LinkResults links;
  std::vector<Text> missingPages;
  std::optional<Text> error;  // the failure that ended the link check
  // The style sheets that the link check found but could not read; their
  // links were judged as any, unread.
  std::vector<Text> styleSheetErrors;
  std::vector<Text> unreferencedFiles;
  std::optional<Text> listingError;
  std::vector<Text> searchHits;
  std::optional<Text> searchError;
  std::optional<ServerWarningGroups> serverWarnings;  // with --server-check
  // What the second reading found its warnings with: its many small blocks
  // go with the outcome, for a caller that keeps it to the end not to wait
  // for them.
  std::shared_ptr<const void> serverCheckState;
  // With --site, the site's report in place of the lists, kept the same way.
  std::shared_ptr<const void> siteReport;
  std::shared_ptr<const void> siteCheckHeld;  // what the site check worked with
  std::optional<external::ExternalReport> externalLinks;  // with --external
};

/// Parses the arguments; a usage mistake comes back as its message. The
/// values of --search and --mask are taken from `arguments.texts`, the
/// folder from `arguments.names`.
std::optional<Options> ParseArguments(const Arguments& arguments, Text& usageError);
/// The same where each argument is the same as a text and as a name.
std::optional<Options> ParseArguments(const std::vector<Text>& arguments, Text& usageError);

/// Makes the folder current and runs the check, the listing and the search.
/// Fails with PlatformError only when the folder cannot be entered or listed.
Outcome Run(const Options& options, std::ostream& notices);

/// 0 when nothing is missing, 1 when a target or a page is missing (or,
/// with --server-check, a warning of what breaks on the server), 2 on a
/// failure: a step that stopped, a style sheet or (with --server-check) a
/// page that could not be read. With --external, a broken link to another
/// site is a 1 too.
int ExitStatus(const Outcome& outcome);

/// What `body` returns; when it fails with PlatformError, runs out of
/// memory or fails in any other way, the message on `err` and 2.
int RunReportingFailures(std::ostream& err, const std::function<int()>& body);

/// `status` once what went to `out` has been written; when it cannot be
/// (a full disk, a closed pipe), the message on `err` and 2.
int StatusAfterOutput(std::ostream& out, std::ostream& err, int status);

/// The whole runner: arguments in, report on `out`, notices and errors on
/// `err`, exit status back. With `keep`, the run's results are left there
/// rather than let go, for a process that ends next: the many small blocks
/// of a large site's results take long to give back one by one.
int Main(const Arguments& arguments, std::ostream& out, std::ostream& err,
         std::unique_ptr<Outcome>* keep = nullptr);
/// The same where each argument is the same as a text and as a name.
int Main(const std::vector<Text>& arguments, std::ostream& out, std::ostream& err,
         std::unique_ptr<Outcome>* keep = nullptr);

}  // namespace hlc::cli
