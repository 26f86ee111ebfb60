// The whole-site check on its own, for the site benchmark:
//
//   site_check_bench TOP [--server-check] [--threads N] [--site-path P] [--show N]
//
// Runs CheckSite once and prints the wall time of the folder walk and of
// the whole check, and the size of the report, on one line each; with
// --show, the first N entries of each list too.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/text.h"
#include "site_check/site_check.h"

// Exit status 2 means no folder was named. Otherwise the run ends with 0, even when the report
// holds missing targets or errors, so a script has to read the printed counts.
int main(int argc, char** argv) {
  hlc::SiteOptions options;
  const char* top = nullptr;
  std::size_t show = 0;
  // The i + 1 < argc tests keep argv[++i] inside the array, and ++i steps over the value so that
  // it is not taken for the folder.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--server-check") == 0) {
      options.serverCheck = true;
    } else if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc) {
      options.threads = static_cast<unsigned>(std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--show") == 0 && i + 1 < argc) {
      // atoi gives 0 for text that is no number, so nothing is listed then. A negative N turns
      // into a huge size_t, and the loops below then stop at the end of each list.
      show = static_cast<std::size_t>(std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--site-path") == 0 && i + 1 < argc) {
      options.sitePath = hlc::TextFromUtf8(argv[++i]);
    } else {
      top = argv[i];
    }
  }
  if (top == nullptr) {
    std::fprintf(stderr, "usage: site_check_bench TOP [--server-check] [--threads N]\n");
    return 2;
  }
  options.top = hlc::TextFromUtf8(top);
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  // Only the page count of this listing is used. CheckSite gets the options alone, and its time
  // counts from `walked`, so this walk is not part of the check's figure.
  const hlc::SitePages listed = hlc::ListSitePages(options.top);
  const auto walked = Clock::now();
  const hlc::SiteReport report = hlc::CheckSite(options);
  const auto done = Clock::now();
  auto seconds = [](auto d) { return std::chrono::duration<double>(d).count(); };
  // Two missing targets, one used 3 times and one used twice, print as "missing 2 (5 uses)".
  // Warnings are summed over their groups the same way.
  std::size_t uses = 0;
  for (const auto& m : report.missingTargets) uses += m.uses.size();
  std::size_t warnings = 0;
  for (const auto& g : report.serverWarnings) warnings += g.uses.size();
  std::printf("walk %.3f s (%zu pages)\n", seconds(walked - start), listed.pages.size());
  std::printf("check %.3f s\n", seconds(done - walked));
  std::printf("folders %zu pages %zu missing %zu (%zu uses) unreferenced %zu unlinked %zu "
              "warning groups %zu (%zu warnings) errors %zu\n",
              report.folders.size(), report.pages.size(), report.missingTargets.size(), uses,
              report.unreferencedFiles.size(), report.unlinkedPages.size(),
              report.serverWarnings.size(), warnings, report.errors.size());
  // The string made here lives until the end of the printf statement that calls it, so c_str() is
  // good there but must not be kept.
  auto u8 = [](const hlc::Text& t) { return hlc::Utf8FromText(t); };
  for (std::size_t i = 0; i < show && i < report.missingTargets.size(); ++i) {
    const auto& m = report.missingTargets[i];
    // Relies on every missing target having at least one use; the count in brackets includes the
    // one shown.
    std::printf("missing %s <- %s:%d (%zu)\n", u8(m.target).c_str(), u8(m.uses[0].page).c_str(),
                m.uses[0].line, m.uses.size());
  }
  for (std::size_t i = 0; i < show && i < report.unreferencedFiles.size(); ++i) {
    std::printf("unreferenced %s\n", u8(report.unreferencedFiles[i]).c_str());
  }
  for (std::size_t i = 0; i < show && i < report.unlinkedPages.size(); ++i) {
    std::printf("unlinked %s\n", u8(report.unlinkedPages[i]).c_str());
  }
  for (std::size_t i = 0; i < show && i < report.serverWarnings.size(); ++i) {
    const auto& g = report.serverWarnings[i];
    std::printf("warning %d %s | %s (%zu)\n", static_cast<int>(g.kind), u8(g.target).c_str(),
                u8(g.detail).c_str(), g.uses.size());
  }
  for (std::size_t i = 0; i < show && i < report.errors.size(); ++i) {
    std::printf("error %s\n", u8(report.errors[i]).c_str());
  }
  return 0;
}
