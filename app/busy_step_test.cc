// ②, ③ and the search as busy steps in the real window: the busy cursor,
// painting and timers in the middle of a long link check, a close request
// that ends it, and input that waits for the step's end.
#include <functional>
#include <string>

#include <QCursor>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include "app/busy_step.h"
#include "app/window_tests.h"

namespace hlc::testing {
namespace {

constexpr int kManyPages = 3000;

// Pages that link each other and a picture, and a file that no page links.
void WriteSite(const TempFolder& site, int pages) {
  for (int i = 0; i < pages; ++i) {
    const std::string next = "p" + std::to_string((i + 1) % pages) + ".html";
    site.Write("p" + std::to_string(i) + ".html",
               "<a href=\"" + next + "\">next</a> <img src=\"pic.gif\"> 検索語\n");
  }
  site.Write("pic.gif", "x");
  site.Write("lonely.txt", "x");
}

// The events of every page: a step runs them after each page it deals with.
struct EveryPage {
  EveryPage() { BusyStep::SetEventInterval(0); }
  ~EveryPage() { BusyStep::SetEventInterval(20); }
};

int CursorShape() {
  const QCursor* cursor = QGuiApplication::overrideCursor();
  return cursor ? cursor->shape() : -1;
}

// Calls `tick` from a timer of the event loop, once per round of it, with the
// number of the round, while it lives.
class Ticker {
 public:
  explicit Ticker(std::function<void(int)> tick) : tick_(std::move(tick)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { tick_(++ticks_); });
    timer_.start(0);
  }
  int ticks() const { return ticks_; }

 private:
  QTimer timer_;
  std::function<void(int)> tick_;
  int ticks_ = 0;
};

class BusyStepTest : public QObject {
  Q_OBJECT

 private slots:
  void busyCursorDuringEachStep_data() {
    QTest::addColumn<QString>("button");
    QTest::newRow("② link check") << "BitBtn5";
    QTest::newRow("③ unreferenced files") << "BitBtn1";
    QTest::newRow("the search") << "BitBtn7";
  }
  void busyCursorDuringEachStep() {
    QFETCH(QString, button);
    TempFolder site;
    WriteSite(site, 50);
    WindowOnFolder window(site);
    window.form->Edit2->setText(QStringLiteral("検索語"));
    auto* control = window.form->findChild<QPushButton*>(button);
    QVERIFY(control);
    QCOMPARE(CursorShape(), -1);

    int shapeDuring = -1;
    bool stepRan = false;
    QTimer::singleShot(0, [&] {
      stepRan = BusyStep::Current() != nullptr;
      shapeDuring = CursorShape();
    });
    QTest::mouseClick(control, Qt::LeftButton);
    QVERIFY(stepRan);
    QCOMPARE(shapeDuring, int(Qt::WaitCursor));
    QCOMPARE(CursorShape(), -1);
    QVERIFY(window.errors.messages.isEmpty());
  }

  void cursorComesBackAfterAFailure() {
    TempFolder site;
    WriteSite(site, 50);
    WindowOnFolder window(site);
    window.form->Edit2->setText(QStringLiteral("検索語"));
    std::filesystem::remove(site.path() / "p30.html");  // listed and selected, now unreadable
    int shapeDuring = -1;
    QTimer::singleShot(0, [&] { shapeDuring = CursorShape(); });
    QTest::mouseClick(window.form->BitBtn7, Qt::LeftButton);
    QCOMPARE(window.errors.messages.size(), 1);
    QCOMPARE(shapeDuring, int(Qt::WaitCursor));
    QCOMPARE(CursorShape(), -1);
  }

  void missingPageBoxShowsWithTheUsualCursor() {
    TempFolder site;
    WriteSite(site, 50);
    WindowOnFolder window(site);
    std::filesystem::remove(site.path() / "p40.html");
    int shapeAtBox = -2;
    window.notice.whileShown = [&] { shapeAtBox = CursorShape(); };
    QTest::mouseClick(window.form->BitBtn5, Qt::LeftButton);
    QCOMPARE(window.notice.events,
             QStringList({"beep", QString::fromUtf8("box:p40.htmlがありません。")}));
    QCOMPARE(shapeAtBox, int(Qt::ArrowCursor));
    QCOMPARE(window.form->ListBox9->Count(), 49);
    QCOMPARE(CursorShape(), -1);
  }

  void longCheckKeepsPaintingAndRunsTimers() {
    TempFolder site;
    WriteSite(site, kManyPages);
    WindowOnFolder window(site);
    TForm1& form = *window.form;
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.FileListBox1->Count(), kManyPages);
    EveryPage everyPage;

    int ticksInStep = 0;
    int paintsInStep = 0;
    QWidget* painted = form.ListBox5->viewport();
    struct PaintCounter : QObject {
      std::function<void()> onPaint;
      bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) onPaint();
        return false;
      }
    } counter;
    counter.onPaint = [&] {
      if (BusyStep::Current()) ++paintsInStep;
    };
    painted->installEventFilter(&counter);
    Ticker ticker([&](int) {
      if (!BusyStep::Current()) return;
      ++ticksInStep;
      painted->update();
    });
    QTest::mouseClick(form.BitBtn5, Qt::LeftButton);
    painted->removeEventFilter(&counter);

    QCOMPARE(form.ListBox9->Count(), kManyPages);  // the whole check ran
    QVERIFY2(ticksInStep > 1, qPrintable(QString::number(ticksInStep)));
    QVERIFY2(paintsInStep > 0, qPrintable(QString::number(paintsInStep)));
    QVERIFY(window.errors.messages.isEmpty());
  }

  void closeRequestEndsTheCheckAndClosesTheWindow() {
    TempFolder site;
    WriteSite(site, kManyPages);
    WindowOnFolder window(site);
    TForm1& form = *window.form;
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    EveryPage everyPage;

    bool closedInStep = false;
    QTimer::singleShot(0, [&] {
      closedInStep = BusyStep::Current() != nullptr;
      // What the close box does: the window system asks the window to close.
      form.windowHandle()->close();
    });
    QTest::mouseClick(form.BitBtn5, Qt::LeftButton);

    QVERIFY(closedInStep);
    QVERIFY(!form.isVisible());
    QVERIFY2(form.ListBox9->Count() < kManyPages,
             qPrintable(QString::number(form.ListBox9->Count())));
    QVERIFY(window.errors.messages.isEmpty());
    QVERIFY(window.notice.events.isEmpty());
    QCOMPARE(CursorShape(), -1);
  }

  void closeRequestEndsTheSearch() {
    TempFolder site;
    WriteSite(site, kManyPages);
    WindowOnFolder window(site);
    TForm1& form = *window.form;
    form.Edit2->setText(QStringLiteral("検索語"));
    EveryPage everyPage;
    QTimer::singleShot(0, [&] { form.windowHandle()->close(); });
    QTest::mouseClick(form.BitBtn7, Qt::LeftButton);
    QVERIFY(!form.isVisible());
    QVERIFY(window.errors.messages.isEmpty());
    QCOMPARE(CursorShape(), -1);
  }

  void closeOutsideAStepClosesAtOnce() {
    TempFolder site;
    WriteSite(site, 5);
    WindowOnFolder window(site);
    QVERIFY(window.form->windowHandle()->close());
    QVERIFY(!window.form->isVisible());
  }

  void inputDuringTheCheckWaitsForItsEnd() {
    TempFolder site;
    WriteSite(site, kManyPages);
    WindowOnFolder window(site);
    TForm1& form = *window.form;
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    EveryPage everyPage;

    int unreferencedInStep = -1;
    QString searchTextInStep;
    bool laterRoundInStep = false;
    const BusyStep* check = nullptr;
    Ticker ticker([&](int round) {
      if (round == 1) check = BusyStep::Current();
      if (!check || BusyStep::Current() != check) return;  // ②'s step alone
      if (round == 1) {
        // A click on ③ and a key in the search field, while ② runs.
        QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
        QTest::keyClick(form.Edit2, Qt::Key_A);
      } else {
        laterRoundInStep = true;
        unreferencedInStep = std::max(unreferencedInStep, form.ListBox3->Count());
        searchTextInStep = form.Edit2->text();
      }
    });
    QTest::mouseClick(form.BitBtn5, Qt::LeftButton);

    QVERIFY(laterRoundInStep);
    QCOMPARE(unreferencedInStep, 0);
    QCOMPARE(searchTextInStep, QString());
    QCOMPARE(form.ListBox9->Count(), kManyPages);
    // After ②, where ②'s handler lets queued input run: ③ over its lists.
    QCOMPARE(Rows(*form.ListBox3), QStringList({"lonely.txt"}));
    QCOMPARE(form.Edit2->text(), QString("a"));
    QVERIFY(window.errors.messages.isEmpty());
  }

  // Input held during a step and posted again at its end meets a box that
  // opens right after: the box shuts it out, as it shuts out the system's.
  void heldInputDoesNotRunBehindTheNextBox() {
    QWidget window;
    auto* button = new QPushButton(QStringLiteral("press"), &window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    {
      BusyStep step(&window);
      QTest::mouseClick(button, Qt::LeftButton);
      QCOMPARE(clicks, 0);
    }
    QMessageBox box(QMessageBox::Question, QStringLiteral("box"), QStringLiteral("?"),
                    QMessageBox::Ok, &window);
    int clicksWhileOpen = -1;
    QTimer::singleShot(50, &box, [&] {
      clicksWhileOpen = clicks;
      box.accept();
    });
    box.exec();
    QCOMPARE(clicksWhileOpen, 0);
    QCoreApplication::processEvents();
    QCOMPARE(clicks, 0);
    // With no box open, held input runs once the step ends.
    {
      BusyStep step(&window);
      QTest::mouseClick(button, Qt::LeftButton);
    }
    QCoreApplication::processEvents();
    QCOMPARE(clicks, 1);
  }
};

RegisterWindowTest<BusyStepTest> registered;

}  // namespace
}  // namespace hlc::testing

#include "busy_step_test.moc"
