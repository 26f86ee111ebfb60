#include "cli/site_runner.h"

#include <optional>
#include <string>

#include "cli/report.h"
#include "cli/site_report.h"
#include "platform/error.h"
#include "platform/file_system.h"

namespace hlc::cli {

SiteReport RunSite(const Options& options, std::shared_ptr<const void>* held) {
  SiteOptions site;
  site.top = options.folder ? AbsolutePath(*options.folder) : CurrentDirectory();
  if (const Text why = FolderFailureText(site.top); !why.empty()) {
    throw PlatformError(u"サイトの一番上のフォルダ " + ShownName(site.top) + u" を読めません。 " +
                        why);
  }
  if (options.sitePath) site.sitePath = *options.sitePath;
  site.mask = options.mask;
  // The links to other sites come from the server check's reading.
  site.serverCheck = options.serverCheck || options.external;
  site.threads = options.jobs;
  return CheckSite(site, nullptr, held);
}

int SiteMain(const Options& options, std::ostream& out, std::ostream& err,
             std::unique_ptr<Outcome>* keep) {
  const int exitStatus = RunReportingFailures(err, [&] {
    // With `keep`, the process ends next: what the check held is kept too.
    std::shared_ptr<const void> held;
    SiteReport run = RunSite(options, keep ? &held : nullptr);
    // The links to other sites, each once for the whole site.
    std::optional<external::ExternalReport> checked;
    if (options.external) {
      checked = external::CheckExternalLinks(SiteExternalLinks(run), options.externalOptions);
    }
    // Read for the links to other sites alone, the server's warnings were
    // not asked for: they neither show nor count.
    if (!options.serverCheck) run.serverWarnings.clear();
    auto report = std::make_shared<const SiteReport>(std::move(run));
    const external::ExternalReport* external = checked ? &*checked : nullptr;
    if (options.json) {
      WriteSiteJson(*report, options.serverCheck, out, options.jobs, external);
    } else {
      WriteSitePlain(*report, options.sitePath.value_or(u"/"), options.serverCheck, out, external);
    }
    for (const Text& failure : report->errors) {
      err << "htmllinkcheck-cli: " << Utf8FromText(ShownName(failure)) << '\n';
    }
    for (const SiteWarningGroup& w : report->serverWarnings) {
      if (w.kind == WarningKind::kUnreadable) {
        err << "htmllinkcheck-cli: " << Utf8FromText(ShownName(w.detail)) << '\n';
      }
    }
    if (report->stoppedShort) {
      err << "htmllinkcheck-cli: ページが多すぎるため、サイトの途中までしか読んでいません。\n";
    }
    if (checked && checked->cacheError) {
      err << "htmllinkcheck-cli: " << Utf8FromText(*checked->cacheError) << '\n';
    }
    const int status = SiteExitStatus(*report, external);
    if (keep) {
      *keep = std::make_unique<Outcome>();
      (*keep)->siteReport = std::move(report);
      (*keep)->siteCheckHeld = std::move(held);
    }
    return status;
  });
  return StatusAfterOutput(out, err, exitStatus);
}

}  // namespace hlc::cli
