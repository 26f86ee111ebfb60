// window_bench: the real window on a big site. Opens Form1 on the working
// directory, runs ② (and the search and ③), then paints, scrolls and selects
// in every list, and prints how long each step took and how much memory the
// process held. For one more run it moves the last page aside and back, to
// time the missing-page box on a full window (a stand-in for the box, which
// would wait for a click). It is a measurement, not a test: it fails only
// when it cannot measure or when a list does not show what it holds. Linux
// only: it reads /proc and uses glibc's malloc_trim.
//
//   cd SITE && window_bench [--search TEXT] [--repeat N]
//
// Run it with QT_QPA_PLATFORM=offscreen, or under xvfb-run for real X
// painting; bench/window/run_window_bench.sh does either.

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScrollBar>
#include <QTest>

#include "app/application.h"
#include "app/offscreen_screen.h"
#include "app/error_box.h"
#include "app/form1.h"
#include "app/list_box.h"
#include "app/qt_text.h"

namespace hlc {
namespace {

// What a person still takes for an immediate answer to a click or a key.
constexpr double kImmediateMs = 100;

double Milliseconds(const QElapsedTimer& timer) { return timer.nsecsElapsed() / 1e6; }

double TimeOnce(const std::function<void()>& work) {
  QElapsedTimer timer;
  timer.start();
  work();
  return Milliseconds(timer);
}

long PeakRssKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

long CurrentRssKb() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Bytes a list's texts take as held: the string objects and, past the
// library's short-string room, their heap blocks.
std::size_t HeldBytes(const ListBox& list) {
  std::size_t bytes = 0;
  for (const Text& item : list.Items()) {
    bytes += sizeof(Text);
    if (item.capacity() > Text().capacity()) bytes += (item.capacity() + 1) * sizeof(char16_t);
  }
  return bytes;
}

struct Memory {
  const char* when;
  long peakKb;
  long currentKb;
};

class Bench {
 public:
  explicit Bench(int repeat) : repeat_(repeat) {}

  // --- whole steps ------------------------------------------------------

  void Step(const char* name, double ms, const std::string& note) {
    steps_.push_back({name, ms, note});
  }

  void Remember(const char* when) { memory_.push_back({when, PeakRssKb(), CurrentRssKb()}); }

  // --- one list ------------------------------------------------------------

  struct ListFigures {
    QString name;
    const char* holds;
    int rows = 0;
    std::vector<double> ms;  // one per column
    QStringList faults;
  };

  static const std::vector<const char*>& Columns() {
    static const std::vector<const char*> columns = {
        "paint", "sb end", "sb top", "to last", "to 1st", "sel all", "to mid", "click",
        "shift", "ctrl", "End", "Home", "S+End", "Ctrl+A", "sel read"};
    return columns;
  }

  void MeasureList(ListBox* list, const char* holds) {
    ListFigures figures;
    figures.name = list->objectName();
    figures.holds = holds;
    figures.rows = list->Count();
    const int rows = figures.rows;
    QWidget* viewport = list->viewport();
    QScrollBar* bar = list->verticalScrollBar();
    auto model = [list](int row) { return list->model()->index(row, 0); };
    auto paint = [viewport] { viewport->repaint(); };
    auto shows = [list, viewport, model](int row) {
      return viewport->rect().intersects(list->visualRect(model(row)));
    };
    auto timed = [&](const std::function<void()>& setup, const std::function<void()>& action) {
      double worst = 0;
      for (int i = 0; i < repeat_; ++i) {
        if (setup) setup();
        worst = std::max(worst, TimeOnce([&] {
                           action();
                           paint();
                         }));
      }
      figures.ms.push_back(worst);
    };
    auto fault = [&figures](bool ok, const char* what) {
      if (!ok) figures.faults << QString::fromUtf8(what);
    };
    const bool multi = list->selectionMode() == QAbstractItemView::ExtendedSelection;
    const int mid = rows / 2;
    const int last = rows - 1;

    timed({}, [] {});  // paint alone
    timed({}, [bar] { bar->setValue(bar->maximum()); });
    if (rows > 0) fault(shows(last), "last row not shown at the scroll bar's end");
    timed({}, [bar] { bar->setValue(0); });
    if (rows > 0) fault(shows(0), "first row not shown at the scroll bar's start");
    timed({}, [&] { if (rows > 0) list->scrollTo(model(last)); });
    if (rows > 0) fault(shows(last), "last row not shown after scrollTo");
    timed({}, [&] { if (rows > 0) list->scrollTo(model(0)); });
    timed({}, [list] { list->SelectAll(); });
    if (multi) fault(CountSelected(*list) == static_cast<std::size_t>(rows), "select-all missed rows");

    timed([&] { if (rows > 0) list->scrollTo(model(0)); },
          [&] { if (rows > 0) list->scrollTo(model(mid), QAbstractItemView::PositionAtCenter); });
    auto clickRow = [&](int row, Qt::KeyboardModifiers modifiers) {
      if (rows == 0) return;
      QTest::mouseClick(viewport, Qt::LeftButton, modifiers, list->visualRect(model(row)).center());
    };
    auto toMiddle = [&] {
      if (rows > 0) list->scrollTo(model(mid), QAbstractItemView::PositionAtCenter);
    };
    timed(toMiddle, [&] { clickRow(mid, {}); });
    if (rows > 0) {
      fault(list->ItemIndex() == mid, "a click did not move the item index");
      fault(CountSelected(*list) == 1, "a click did not select the one row");
    }
    // From the middle row to the last: half the list selected by one click.
    timed([&] {
            toMiddle();
            clickRow(mid, {});
            if (rows > 0) list->scrollTo(model(last));
          },
          [&] { clickRow(last, Qt::ShiftModifier); });
    if (multi && rows > 0) {
      fault(CountSelected(*list) == static_cast<std::size_t>(rows - mid),
            "shift-click did not select the range");
    }
    // Takes one row out of that range, and puts it back on the next round.
    timed([&] { if (rows > 0) list->scrollTo(model(last)); },
          [&] { clickRow(std::max(0, last - 1), Qt::ControlModifier); });

    list->setFocus();
    auto key = [list](Qt::Key k, Qt::KeyboardModifiers modifiers = {}) {
      QTest::keyClick(list, k, modifiers);
    };
    timed({}, [&] { key(Qt::Key_End); });
    if (rows > 0) fault(list->ItemIndex() == last || !multi, "End did not reach the last row");
    timed({}, [&] { key(Qt::Key_Home); });
    timed([&] { key(Qt::Key_Home); }, [&] { key(Qt::Key_End, Qt::ShiftModifier); });
    if (multi && rows > 0) {
      fault(CountSelected(*list) == static_cast<std::size_t>(rows),
            "Shift+End from the first row did not select every row");
    }
    timed([&] { key(Qt::Key_Home); }, [&] { key(Qt::Key_A, Qt::ControlModifier); });
    if (multi) fault(CountSelected(*list) == static_cast<std::size_t>(rows), "Ctrl+A missed rows");

    // Last, since it copies every row: what ②, the search and ④ read.
    std::size_t selected = 0;
    timed({}, [&] {
      selected = 0;
      for (const PageItem& item : list->ItemsWithSelection()) selected += item.selected;
    });
    fault(selected == CountSelected(*list), "ItemsWithSelection disagrees with the selection");
    // The freed copies leave glibc sorting work that the next list's first
    // timing would pay; ② and ④, which make these copies, run for long after.
    malloc_trim(0);

    lists_.push_back(figures);
  }

  // From the selection's ranges: a copy of every row, as ItemsWithSelection
  // makes, would leave the allocator work that the next timing would pay.
  static std::size_t CountSelected(const ListBox& list) {
    std::size_t selected = 0;
    for (const QItemSelectionRange& range : list.selectionModel()->selection()) {
      selected += static_cast<std::size_t>(range.height());
    }
    return selected;
  }

  // --- report --------------------------------------------------------------

  bool Print(const std::vector<ListBox*>& all) const {
    bool allShown = true;
    double slowest = 0;
    std::printf("\nsteps\n");
    for (const StepFigure& step : steps_) {
      // Padded by characters, not bytes: the names hold circled digits.
      QString name = QString::fromUtf8(step.name).leftJustified(44);
      std::printf("  %s %10.1f ms  %s\n", name.toUtf8().constData(), step.ms, step.note.c_str());
    }

    std::printf("\nlists: worst of %d runs in ms, each with the repaint it causes; "
                "immediate = at most %.0f ms\n", repeat_, kImmediateMs);
    std::printf("  %-13s %-17s %7s", "list", "holds", "rows");
    for (const char* column : Columns()) std::printf(" %8s", column);
    std::printf("  verdict\n");
    for (const ListFigures& figures : lists_) {
      std::printf("  %-13s %-17s %7d", figures.name.toUtf8().constData(), figures.holds,
                  figures.rows);
      double worst = 0;
      for (std::size_t i = 0; i < figures.ms.size(); ++i) {
        std::printf(" %8.2f", figures.ms[i]);
        if (i + 1 < figures.ms.size()) worst = std::max(worst, figures.ms[i]);  // not sel read
      }
      std::printf("  %s", worst <= kImmediateMs ? "immediate" : "SLOW");
      slowest = std::max(slowest, worst);
      if (!figures.faults.isEmpty()) {
        allShown = false;
        std::printf("; NOT SHOWN RIGHT: %s", figures.faults.join(QStringLiteral("; ")).toUtf8().constData());
      }
      std::printf("\n");
    }
    std::printf(
        "  columns: paint = repaint of the list; sb end/top = scroll bar to its end/start;\n"
        "  to last/1st = scrollTo that row; sel all = SelectAll; to mid = scrollTo the middle\n"
        "  row; click = click on the middle row; shift = Shift+click on the last row (half the\n"
        "  list); ctrl = Ctrl+click on a row of that range; End, Home, S+End (Shift+End from the\n"
        "  top), Ctrl+A = keys; sel read = ItemsWithSelection, the copy of every row with its\n"
        "  state that ②, the search and ④ take at their start (not an interaction).\n");
    std::printf("  slowest interaction %.1f ms: %s; every list shows its first and last rows: %s\n",
                slowest, slowest <= kImmediateMs ? "immediate" : "NOT immediate",
                allShown ? "yes" : "NO");

    std::size_t rows = 0, bytes = 0;
    for (const ListBox* list : all) {
      rows += static_cast<std::size_t>(list->Count());
      bytes += HeldBytes(*list);
    }
    std::printf("\nmemory (KB): peak = ru_maxrss so far, now = resident at that moment\n");
    for (const Memory& m : memory_) {
      QString when = QString::fromUtf8(m.when).leftJustified(38);
      std::printf("  %s peak %8ld   now %8ld\n", when.toUtf8().constData(), m.peakKb, m.currentKb);
    }
    const long base = memory_.front().peakKb;
    const long peak = PeakRssKb();
    const long heldKb = static_cast<long>((bytes + 1023) / 1024);
    std::printf("  the window's lists hold %zu rows, %ld KB as strings\n", rows, heldKb);
    std::printf("  peak growth over the empty application: %ld KB = %.1fx the lists' strings, "
                "%.0f bytes per row\n",
                peak - base, heldKb ? static_cast<double>(peak - base) / heldKb : 0.0,
                rows ? (peak - base) * 1024.0 / static_cast<double>(rows) : 0.0);
    return allShown;
  }

 private:
  struct StepFigure {
    const char* name;
    double ms;
    std::string note;
  };

  int repeat_;
  std::vector<StepFigure> steps_;
  std::vector<ListFigures> lists_;
  std::vector<Memory> memory_;
};

// In place of the missing-page box, which would wait for a click: it measures
// how long after the beep the box would open, the window having shown the
// rows filed so far, and paints the window as the box's own loop would.
class TimedNotice : public MissingPageNotice {
 public:
  explicit TimedNotice(QWidget*& window) : window_(window) {}

  void Beep() override { sinceBeep_.start(); }
  void ShowMissingPage(const Text&, const Text&) override {
    ++boxes;
    listsMs = Milliseconds(sinceBeep_);
    paintMs = TimeOnce([this] { if (window_) window_->repaint(); });
  }

  int boxes = 0;
  double listsMs = 0;
  double paintMs = 0;

 private:
  QWidget*& window_;
  QElapsedTimer sinceBeep_;
};

std::string Rows(const ListBox* list) { return std::to_string(list->Count()) + " rows"; }

int Usage() {
  std::fprintf(stderr, "usage: window_bench [--search TEXT] [--repeat N]  (in the site's folder)\n");
  return 2;
}

}  // namespace
}  // namespace hlc

int main(int argc, char** argv) {
  using namespace hlc;
  QString search = QStringLiteral("</body>");
  int repeat = 3;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--search" && i + 1 < argc) {
      search = QString::fromUtf8(argv[++i]);
    } else if (arg == "--repeat" && i + 1 < argc) {
      repeat = std::max(1, std::atoi(argv[++i]));
    } else {
      return Usage();
    }
  }

  DesktopSizedOffscreenScreen screen;

  Application application(argc, argv);
  // A failure is reported here, not in a box that waits for a click.
  QStringList failures;
  SetErrorBoxHandler([&failures](const QString& message) { failures << message; });

  Bench figures(repeat);
  figures.Remember("application started");
  QWidget* window = nullptr;
  TimedNotice notice(window);
  TForm1* form = nullptr;
  double createMs = TimeOnce([&] { form = new TForm1(FormSeams{nullptr, &notice, nullptr}); });
  window = form;
  figures.Step("create Form1 (both file lists read)", createMs,
               "FileListBox1 " + Rows(form->FileListBox1) + ", FileListBox3 " +
                   Rows(form->FileListBox3));
  double showMs = TimeOnce([&] {
    form->show();
    if (!QTest::qWaitForWindowExposed(form)) std::fprintf(stderr, "window_bench: window not exposed\n");
    QCoreApplication::processEvents();
  });
  figures.Step("show: FormShow and the first paint", showMs,
               std::to_string(Bench::CountSelected(*form->FileListBox1)) + " pages selected");
  figures.Remember("window shown");

  auto runCheck = [&](const char* name) {
    double ms = TimeOnce([&] { QTest::mouseClick(form->BitBtn5, Qt::LeftButton); });
    figures.Step(name, ms,
                 "ListBox2 " + Rows(form->ListBox2) + ", ListBox4 " + Rows(form->ListBox4) +
                     ", ListBox5 " + Rows(form->ListBox5) + ", ListBox9 " + Rows(form->ListBox9));
  };
  runCheck("② BitBtn5Click (link check, then a paint)");
  figures.Remember("after ②");
  double paintMs = TimeOnce([&] { form->repaint(); });
  figures.Step("repaint of the whole window after ②", paintMs, "");

  // The window's own share of ②: handing the seven lists to their controls.
  {
    const std::vector<ListBox*> results = {form->ListBox1, form->ListBox2, form->ListBox4,
                                           form->ListBox5, form->ListBox6, form->ListBox7,
                                           form->ListBox9};
    std::vector<std::vector<Text>> copies;
    std::size_t rows = 0;
    for (ListBox* list : results) {
      copies.push_back(list->Items());
      rows += copies.back().size();
    }
    double fillMs = TimeOnce([&] {
      for (std::size_t i = 0; i < results.size(); ++i) results[i]->SetItems(std::move(copies[i]));
      form->repaint();
    });
    figures.Step("the seven result lists filled anew, painted", fillMs,
                 std::to_string(rows) + " rows (part of ②)");
  }

  form->Edit2->setText(search);
  double searchMs = TimeOnce([&] { QTest::mouseClick(form->BitBtn7, Qt::LeftButton); });
  figures.Step("search BitBtn7Click", searchMs,
               "\"" + search.toStdString() + "\": ListBox8 " + Rows(form->ListBox8));
  double unreferencedMs = TimeOnce([&] { QTest::mouseClick(form->BitBtn1, Qt::LeftButton); });
  figures.Step("③ BitBtn1Click (unreferenced files)", unreferencedMs,
               "ListBox3 " + Rows(form->ListBox3) + ", FileListBox3 re-read");
  figures.Remember("after the search and ③");

  const std::vector<std::pair<ListBox*, const char*>> lists = {
      {form->FileListBox1, "pages"},          {form->ListBox9, "PageCharsets"},
      {form->ListBox5, "LinkedPages"},        {form->ListBox7, "LinkedMwFiles"},
      {form->ListBox6, "LinkedOtherFiles"},   {form->ListBox8, "SearchHits"},
      {form->ListBox4, "PagesWithMissing"},   {form->ListBox2, "MissingTargets"},
      {form->FileListBox3, "folder's files"}, {form->ListBox3, "UnreferencedFiles"},
  };
  for (const auto& [list, holds] : lists) figures.MeasureList(list, holds);
  figures.Remember("after the list interactions");

  // Again over every page: the lists are replaced, not added to.
  form->FileListBox1->SelectAll();
  runCheck("② again, over the filled lists");
  figures.Remember("after ② again");

  // The last page goes away behind the list's back: its box opens when every
  // other page has been filed, so the window shows nearly all rows first.
  {
    const int pages = form->FileListBox1->Count();
    const std::string last = pages > 0 ? ToQString(form->FileListBox1->Item(pages - 1)).toStdString() : "";
    const std::string away = last + ".away";
    if (!last.empty() && std::rename(last.c_str(), away.c_str()) == 0) {
      runCheck("② with the last page missing");
      std::rename(away.c_str(), last.c_str());
      char note[160];
      std::snprintf(note, sizeof note, "%d box; the lists shown %.1f ms after the beep, painted in %.1f ms",
                    notice.boxes, notice.listsMs, notice.paintMs);
      figures.Step("  missing-page box on a full window", notice.listsMs + notice.paintMs, note);
      figures.Remember("after ② with the last page missing");
    } else {
      std::fprintf(stderr, "window_bench: cannot move %s away; no missing-page figure\n", last.c_str());
    }
  }

  std::vector<ListBox*> all = {form->ListBox1, form->ListBox2, form->ListBox3, form->ListBox4,
                               form->ListBox5, form->ListBox6, form->ListBox7, form->ListBox8,
                               form->ListBox9, form->FileListBox1, form->FileListBox3};
  std::printf("htmllinkcheck window bench: platform %s, folder %s\n",
              QGuiApplication::platformName().toUtf8().constData(),
              ToQString(form->TargetFolder).toUtf8().constData());
  bool shown = figures.Print(all);
  delete form;
  const long closedKb = CurrentRssKb();
  // What the allocator keeps for later is not held by the program.
  malloc_trim(0);
  std::printf("  after closing the window: now %ld KB; %ld KB once the allocator gives back "
              "its free pages\n", closedKb, CurrentRssKb());

  if (!failures.isEmpty()) {
    std::fprintf(stderr, "window_bench: the error box was asked to show:\n");
    for (const QString& message : failures) std::fprintf(stderr, "  %s\n", message.toUtf8().constData());
    return 1;
  }
  return shown ? 0 : 1;
}
