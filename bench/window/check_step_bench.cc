// ② in the real window on the site in the current folder, on any system:
// the link check alone (the engine, as the runner does it), then ② in the
// window with the share of filling its lists, then ② while a timer asks the
// window to repaint, as a window that is dragged over it would. Prints
// figures; not a test.
//
//   cd SITE && check_step_bench [--rounds N]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include "analysis/link_check.h"
#include "app/form1.h"
#include "app/list_box.h"
#include "platform/file_system.h"

namespace {

class SilentNotice : public hlc::MissingPageNotice {
 public:
  void Beep() override {}
  void ShowMissingPage(const hlc::Text&, const hlc::Text&) override { ++missing; }
  int missing = 0;
};

double Seconds(const QElapsedTimer& timer) { return timer.nsecsElapsed() / 1e9; }

}  // namespace

int main(int argc, char** argv) {
  int rounds = 2;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::atoi(argv[i + 1]);
  }
  QApplication application(argc, argv);
  SilentNotice notice;
  hlc::TForm1 form(hlc::FormSeams{nullptr, &notice, nullptr, nullptr});
  QElapsedTimer timer;
  timer.start();
  form.show();
  QApplication::processEvents();
  std::printf("platform %s, %d pages listed, window shown in %.2f s\n",
              qPrintable(QGuiApplication::platformName()), form.FileListBox1->Count(),
              Seconds(timer));

  for (int round = 1; round <= rounds; ++round) {
    hlc::LinkResults results;
    SilentNotice engineNotice;
    hlc::LinkCheckRun run(form.TargetFolder, results, engineNotice);
    timer.restart();
    run.CheckSelectedPages(form.FileListBox1->ItemsWithSelection());
    const double engine = Seconds(timer);

    timer.restart();
    form.BitBtn5->click();
    const double window = Seconds(timer);

    timer.restart();
    form.ListBox1->SetItems(results.linkTargets);
    form.ListBox2->SetItems(results.missingTargets);
    form.ListBox4->SetItems(results.pagesWithMissing);
    form.ListBox5->SetItems(results.linkedPages);
    form.ListBox6->SetItems(results.linkedOtherFiles);
    form.ListBox7->SetItems(results.linkedMwFiles);
    form.ListBox9->SetItems(results.pageCharsets);
    QApplication::processEvents();
    const double lists = Seconds(timer);

    int repaints = 0;
    QTimer repaint;
    QObject::connect(&repaint, &QTimer::timeout, [&] {
      ++repaints;
      form.repaint();
    });
    repaint.start(10);
    timer.restart();
    form.BitBtn5->click();
    const double painting = Seconds(timer);
    repaint.stop();

    std::printf(
        "round %d: engine alone %.2f s; ② in the window %.2f s (filling the lists and a paint "
        "%.2f s of it); ② with a repaint asked every 10 ms %.2f s, %d repaints during it\n",
        round, engine, window, lists, painting, repaints);
  }
  return 0;
}
