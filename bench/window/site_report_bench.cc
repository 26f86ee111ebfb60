// site_report_bench: the site report window on the report of a large site,
// made up in memory (the walk itself is the site check's to time). Prints
// how long each view takes to fill, to paint, to scroll to its end, to
// select every row, to sort and to filter. A measurement, not a test.
//
//   site_report_bench [PAGES]     (default 50000)
//
// Run it with QT_QPA_PLATFORM=offscreen, or under xvfb-run for X painting.

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QScrollBar>
#include <QTabWidget>
#include <QTreeView>

#include "app/site_report_window.h"

namespace hlc {
namespace {

double TimeOnce(const std::function<void()>& work) {
  QElapsedTimer timer;
  timer.start();
  work();
  QCoreApplication::processEvents();
  return timer.nsecsElapsed() / 1e6;
}

Text Name(const char* stem, std::size_t i) {
  return TextFromUtf8(std::string(stem) + std::to_string(i / 100) + "/p" + std::to_string(i));
}

// A site of `pages` pages in folders of a hundred: a missing target for
// every tenth page, named from ten pages each; as many unreferenced files
// as pages; a fifth of the pages unlinked; a warning group for every
// twenty-fifth page, with twenty places each.
std::shared_ptr<SiteReport> MadeUpReport(std::size_t pages) {
  auto report = std::make_shared<SiteReport>();
  report->top = u"/site";
  for (std::size_t i = 0; i < pages; i += 100) report->folders.push_back(Name("d", i));
  for (std::size_t i = 0; i < pages; ++i) report->pages.push_back(Name("d", i) + u".htm");
  for (std::size_t i = 0; i < pages / 10; ++i) {
    SiteMissingTarget target{Name("img", i) + u".gif", {}};
    for (std::size_t j = 0; j < 10; ++j) target.uses.push_back({report->pages[(i * 10 + j) % pages], int(j + 1)});
    report->missingTargets.push_back(std::move(target));
  }
  for (std::size_t i = 0; i < pages; ++i) report->unreferencedFiles.push_back(Name("d", i) + u".jpg");
  for (std::size_t i = 0; i < pages; i += 5) report->unlinkedPages.push_back(report->pages[i]);
  for (std::size_t i = 0; i < pages / 25; ++i) {
    SiteWarningGroup group{WarningKind::kMissingOnServer, Name("Img", i) + u".GIF", u"別の大文字・小文字", {}};
    for (std::size_t j = 0; j < 20; ++j) group.uses.push_back({report->pages[(i * 20 + j) % pages], int(j + 1)});
    report->serverWarnings.push_back(std::move(group));
  }
  return report;
}

int Run(std::size_t pages) {
  SiteReportWindow window(SiteReportSeams{});
  window.resize(1200, 800);
  window.show();
  QCoreApplication::processEvents();
  auto report = MadeUpReport(pages);
  std::vector<long long> sizes(report->unreferencedFiles.size(), 1234);
  std::printf("site report window, %zu pages: %zu missing targets, %zu unreferenced files, "
              "%zu unlinked pages, %zu warning groups\n",
              pages, report->missingTargets.size(), report->unreferencedFiles.size(),
              report->unlinkedPages.size(), report->serverWarnings.size());
  std::printf("  fill all tabs: %8.1f ms\n",
              TimeOnce([&] { window.ShowReport(report, std::move(sizes)); }));
  QTreeView* views[] = {window.MissingView, window.UnreferencedView, window.UnlinkedView,
                        window.WarningsView};
  const char* names[] = {"missing targets", "unreferenced files", "unlinked pages",
                         "server warnings"};
  std::printf("  %-20s %9s %9s %9s %9s %9s\n", "view", "paint", "scroll", "select", "sort",
              "filter");
  for (int i = 0; i < 4; ++i) {
    QTreeView* view = views[i];
    window.Tabs->setCurrentIndex(i);
    const double paint = TimeOnce([&] { view->viewport()->repaint(); });
    const double scroll = TimeOnce([&] {
      view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
      view->viewport()->repaint();
    });
    const double select = TimeOnce([&] {
      view->selectAll();
      view->viewport()->repaint();
    });
    const double sort = TimeOnce([&] {
      view->sortByColumn(1, Qt::DescendingOrder);
      view->viewport()->repaint();
    });
    const double filter = TimeOnce([&] {
      view->parentWidget()->findChild<QLineEdit*>("Filter")->setText("p123");
      view->viewport()->repaint();
    });
    std::printf("  %-20s %7.1f ms %7.1f ms %7.1f ms %7.1f ms %7.1f ms\n", names[i], paint, scroll,
                select, sort, filter);
  }
  return 0;
}

}  // namespace
}  // namespace hlc

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  const std::size_t pages = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 50000;
  return hlc::Run(pages == 0 ? 50000 : pages);
}
