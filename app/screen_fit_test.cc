// The window on the screens people have. Where a screen's available area
// holds the layout, the window keeps its fixed client size with no scroll
// bar; where it does not, the window lies on the screen and scrolls, and every
// control can be brought into view and clicked there. Offscreen the program
// has a laptop's, a small and a desktop screen side by side; CTest runs it at
// several QT_SCALE_FACTOR values, and a test stage on a virtual X display
// with a window manager, one screen at a time.
#include <algorithm>
#include <cstdlib>

#include <QApplication>
#include <QMenuBar>
#include <QScrollBar>
#include <QSpontaneKeyEvent>
#include <QTest>
#include <QWindow>

#include "app/offscreen_screen.h"
#include "app/window_tests.h"

namespace hlc::testing {

std::vector<OffscreenScreen> TestScreens() {
  return {{"1366x768", 1366, 768}, {"1280x720", 1280, 720}, {"1920x1080", 1920, 1080}};
}

namespace {

constexpr QSize kLayout(1483, 777);

// The part of the client in view, in the client's (the layout's) coordinates.
QRect InView(const TForm1& form) {
  return {-form.View()->Client()->pos(), form.View()->viewport()->size()};
}

QList<QWidget*> VisibleControls(const TForm1& form) {
  QList<QWidget*> controls;
  for (QWidget* control :
       form.View()->Client()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (control->isVisible()) controls << control;
  }
  return controls;
}

// The window's, not the widget's: QWidget keeps a frame that it measured
// before the window manager had put its own around the window.
QRect Frame(const TForm1& form) { return form.windowHandle()->frameGeometry(); }

// The menu bar takes its part of the room above the client area.
bool ScreenHoldsTheLayout(const TForm1& form) {
  const QSize room = form.screen()->availableGeometry().size().shrunkBy(
      form.windowHandle()->frameMargins());
  const QSize window = form.WindowSizeFor(kLayout);
  return room.width() >= window.width() && room.height() >= window.height();
}

// In view as far as the view is large enough: whole, or across the view's
// whole width or height where the control is larger.
void CheckShown(const TForm1& form, const QWidget* control) {
  const QRect shown = InView(form).intersected(control->geometry());
  const QSize view = form.View()->viewport()->size();
  QVERIFY2(shown.width() == std::min(control->width(), view.width()) &&
               shown.height() == std::min(control->height(), view.height()),
           qPrintable(control->objectName()));
}

void ScrollTo(TForm1& form, QPoint at) {
  form.View()->horizontalScrollBar()->setValue(at.x());
  form.View()->verticalScrollBar()->setValue(at.y());
}

void CheckNoOverlap(const TForm1& form) {
  const QList<QWidget*> controls = VisibleControls(form);
  for (QWidget* one : controls) {
    for (QWidget* other : controls) {
      QVERIFY2(one == other || !one->geometry().intersects(other->geometry()),
               qPrintable(one->objectName() + " / " + other->objectName()));
    }
  }
}

QString Describe(const QRect& r) {
  return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The window fits its screen: the layout's size where the screen holds it;
// otherwise as large as the screen allows (the frame may be a pixel short
// from the rounding of a scaled frame), with scroll bars exactly where
// something is hidden; and always on the screen with its whole frame.
void CheckFit(TForm1& form) {
  const QRect area = form.screen()->availableGeometry();
  auto where = [&] {
    return form.screen()->name() + ": frame " + Describe(Frame(form)) + " on " + Describe(area);
  };
  ClientView* view = form.View();
  const QWidget* client = view->Client();
  const bool holds = ScreenHoldsTheLayout(form);
  if (holds) {
    QTRY_COMPARE(form.View()->size(), kLayout);
    QCOMPARE(form.size(), form.WindowSizeFor(kLayout));
  } else {
    QTRY_VERIFY2(Frame(form).width() >= area.width() - 1 ||
                     view->viewport()->width() >= kLayout.width(),
                 qPrintable(where()));
    QTRY_VERIFY2(Frame(form).height() >= area.height() - 1 ||
                     view->viewport()->height() >= kLayout.height(),
                 qPrintable(where()));
  }
  QTRY_VERIFY2(area.contains(Frame(form)), qPrintable(where()));
  QVERIFY(client->width() >= kLayout.width() && client->height() >= kLayout.height());
  const QScrollBar* across = view->horizontalScrollBar();
  const QScrollBar* down = view->verticalScrollBar();
  if (holds) {
    QCOMPARE(client->size(), kLayout);
    QTRY_VERIFY2(!across->isVisible() && !down->isVisible(), qPrintable(where()));
  } else {
    QTRY_COMPARE(across->isVisible(), client->width() > view->viewport()->width());
    QTRY_COMPARE(down->isVisible(), client->height() > view->viewport()->height());
  }
  CheckNoOverlap(form);
}

// Keeps the mouse buttons from the controls and notes who got the press.
class PressRecorder : public QObject {
 public:
  PressRecorder() { qApp->installEventFilter(this); }
  ~PressRecorder() override { qApp->removeEventFilter(this); }
  QList<QObject*> pressed;

 protected:
  bool eventFilter(QObject* receiver, QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
        if (!receiver->isWidgetType()) return false;  // the window passes it on
        pressed << receiver;
        return true;
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
        return receiver->isWidgetType();
      default:
        return false;
    }
  }
};

// A point of the client in view where no control is, in window coordinates.
QPoint Background(const TForm1& form) {
  const QRect shown = InView(form);
  for (int y = shown.top(); y <= shown.bottom(); y += 3) {
    for (int x = shown.left(); x <= shown.right(); x += 3) {
      if (!form.View()->Client()->childAt(x, y)) {
        return form.View()->Client()->mapTo(&form, QPoint(x, y));
      }
    }
  }
  return {-1, -1};
}

QPoint ScrollPosition(const TForm1& form) {
  return {form.View()->horizontalScrollBar()->value(), form.View()->verticalScrollBar()->value()};
}

// A turn of the wheel as the system reports it: to the window, which hands
// it to the widget under the pointer and, unused, on to its parents.
void TurnWheel(TForm1& form, QPoint at, QPoint delta) {
  QWheelEvent wheel(at, form.mapToGlobal(at), {}, delta, Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  // What QTest does for keys: notify() keeps the event spontaneous, as it
  // comes from the system, where sendEvent() would not.
  QSpontaneKeyEvent::setSpontaneous(&wheel);
  qApp->notify(form.windowHandle(), &wheel);
}

class ScreenFitTest : public QObject {
  Q_OBJECT

 private slots:
  void clientSizeForTheRoom_data() {
    QTest::addColumn<QSize>("room");
    QTest::addColumn<QSize>("client");
    QTest::newRow("holds it") << QSize(1600, 900) << kLayout;
    QTest::newRow("holds it exactly") << kLayout << kLayout;
    QTest::newRow("too narrow: a bar across") << QSize(1400, 900) << QSize(1400, 777 + 15);
    QTest::newRow("too low: a bar down") << QSize(1600, 700) << QSize(1483 + 15, 700);
    QTest::newRow("narrow, and the bar leaves too little height")
        << QSize(1480, 790) << QSize(1480, 790);
    QTest::newRow("low, and the bar leaves too little width")
        << QSize(1490, 770) << QSize(1490, 770);
    QTest::newRow("laptop") << QSize(1362, 764) << QSize(1362, 764);
  }

  void clientSizeForTheRoom() {
    QFETCH(QSize, room);
    QFETCH(QSize, client);
    QCOMPARE(FittedClientSize(kLayout, room, QSize(15, 15)), client);
  }

  void offscreenScreensAreTheIntendedOnes() {
    if (!QGuiApplication::platformName().startsWith("offscreen")) {
      QSKIP("the offscreen platform's screens only");
    }
    QCOMPARE(QGuiApplication::screens().size(), 3);
  }

  void opensOnTheScreen_data() { ScreenRows(); }
  void opensOnTheScreen() {
    QFETCH(QString, screen);
    TempFolder site;
    WindowOnFolder window(site, nullptr, Screen(screen));
    TForm1& form = *window.form;
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.screen(), Screen(screen));
    CheckFit(form);
    // A desktop screen at 100 % or 125 % holds the window with any common
    // frame; the laptop screen never does.
    const QSize area = form.screen()->availableGeometry().size();
    if (area.width() >= 1536 && area.height() >= 860) QVERIFY(ScreenHoldsTheLayout(form));
    if (area.width() <= 1366) QVERIFY(!ScreenHoldsTheLayout(form));
  }

  // Once the window manager's placement has settled, the window is the
  // user's to move, even partly off a small screen.
  void aPlaceChosenAfterOpeningStays_data() { ScreenRows(); }
  void aPlaceChosenAfterOpeningStays() {
    QFETCH(QString, screen);
    TempFolder site;
    WindowOnFolder window(site, nullptr, Screen(screen));
    TForm1& form = *window.form;
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    CheckFit(form);
    QTRY_VERIFY2(!form.Settling(), "the window manager's placement settles");
    const QSize size = form.windowHandle()->size();
    const QPoint chosen = form.windowHandle()->framePosition() + QPoint(40, 30);
    form.move(chosen);
    QTRY_COMPARE(form.windowHandle()->framePosition(), chosen);
    QTest::qWait(1000);  // longer than the window waits for a report while settling
    QCOMPARE(form.windowHandle()->framePosition(), chosen);
    QCOMPARE(form.windowHandle()->size(), size);
  }

  void everyControlCanBeScrolledIntoViewAndClicked_data() { ScreenRows(); }
  void everyControlCanBeScrolledIntoViewAndClicked() {
    QFETCH(QString, screen);
    TempFolder site;
    WindowOnFolder window(site, nullptr, Screen(screen));
    TForm1& form = *window.form;
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    CheckFit(form);
    const QList<QWidget*> controls = VisibleControls(form);
    QVERIFY(controls.contains(form.SpeedButton1));
    QCOMPARE(controls.size(), 34);  // every control but the hidden ListBox1
    PressRecorder recorder;
    for (QWidget* control : controls) {
      // The scroll bars as far as they go towards the control's centre.
      const QSize view = form.View()->viewport()->size();
      ScrollTo(form, control->geometry().center() - QPoint(view.width() / 2, view.height() / 2));
      CheckShown(form, control);
      const QRect shown = InView(form).intersected(control->geometry());
      const QPoint at = form.View()->Client()->mapTo(&form, shown.center());
      recorder.pressed.clear();
      QTest::mouseClick(form.windowHandle(), Qt::LeftButton, {}, at);
      QVERIFY2(recorder.pressed.size() == 1 &&
                   (recorder.pressed[0] == control ||
                    control->isAncestorOf(qobject_cast<QWidget*>(recorder.pressed[0]))),
               qPrintable(control->objectName()));
    }
  }

  void focusMovingToAHiddenControlShowsIt_data() { ScreenRows(); }
  void focusMovingToAHiddenControlShowsIt() {
    QFETCH(QString, screen);
    TempFolder site;
    WindowOnFolder window(site, nullptr, Screen(screen));
    TForm1& form = *window.form;
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    CheckFit(form);

    // Through the whole tab order with the Tab key, from the top left corner.
    ScrollTo(form, {0, 0});
    QCOMPARE(QApplication::focusWidget(), form.FileListBox3);
    QList<QWidget*> reached;
    for (int step = 0; step < 23; ++step) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QWidget* focused = QApplication::focusWidget();
      reached << focused;
      CheckShown(form, focused);
      if (QTest::currentTestFailed()) return;
    }
    QCOMPARE(reached.back(), form.FileListBox3);  // round the whole chain

    // Focus given by the program: the right-hand column from the left edge,
    // and back.
    ScrollTo(form, {0, 0});
    form.ListBox3->setFocus();
    CheckShown(form, form.ListBox3);
    form.BitBtn6->setFocus();
    CheckShown(form, form.BitBtn6);
  }

  void wheelAndDraggingScrollTheView_data() { ScreenRows(); }
  void wheelAndDraggingScrollTheView() {
    QFETCH(QString, screen);
    TempFolder site;
    WindowOnFolder window(site, nullptr, Screen(screen));
    TForm1& form = *window.form;
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    CheckFit(form);
    const QScrollBar* across = form.View()->horizontalScrollBar();
    const QScrollBar* down = form.View()->verticalScrollBar();
    const QPoint end(across->maximum(), down->maximum());

    ScrollTo(form, {0, 0});
    QPoint at = Background(form);
    QVERIFY(at.x() >= 0);
    TurnWheel(form, at, {0, -120});  // one notch towards the bottom
    if (end.y() > 0) {
      QVERIFY(ScrollPosition(form).y() > 0);
    } else {
      // Nothing to scroll down: the wheel scrolls sideways, if anything.
      QCOMPARE(ScrollPosition(form).y(), 0);
      QCOMPARE(ScrollPosition(form).x() > 0, end.x() > 0);
    }
    ScrollTo(form, {0, 0});
    TurnWheel(form, at, {-120, 0});
    QCOMPARE(ScrollPosition(form).x() > 0, end.x() > 0);

    // Dragging the background: the view follows the pointer like paper.
    ScrollTo(form, end);
    at = Background(form);
    QVERIFY(at.x() >= 0);
    QTest::mousePress(form.windowHandle(), Qt::LeftButton, {}, at);
    QTest::mouseMove(form.windowHandle(), at + QPoint(40, 30));
    QTest::mouseMove(form.windowHandle(), at + QPoint(80, 60));
    QTest::mouseRelease(form.windowHandle(), Qt::LeftButton, {}, at + QPoint(80, 60));
    QCOMPARE(ScrollPosition(form), QPoint(std::max(0, end.x() - 80), std::max(0, end.y() - 60)));
  }

  void maximizingShowsMoreAndNeverOverlaps_data() { ScreenRows(); }
  void maximizingShowsMoreAndNeverOverlaps() {
    QFETCH(QString, screen);
    TempFolder site;
    WindowOnFolder window(site, nullptr, Screen(screen));
    TForm1& form = *window.form;
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    CheckFit(form);
    const QSize normal = form.size();
    form.setWindowState(Qt::WindowMaximized);
    // Larger, unless the window filled the screen already; the frame's
    // width in device pixels may leave a rounding of one.
    const QSize area = form.screen()->availableGeometry().size();
    QTRY_VERIFY(std::abs(Frame(form).width() - area.width()) <= 1 &&
                std::abs(Frame(form).height() - area.height()) <= 1);
    QVERIFY(form.View()->Client()->width() >= kLayout.width());
    QVERIFY(form.View()->Client()->height() >= kLayout.height());
    CheckNoOverlap(form);
    CheckShown(form, form.BitBtn6);
    form.setWindowState(Qt::WindowNoState);
    QTRY_COMPARE(form.size(), normal);
    CheckNoOverlap(form);
  }

  // The menu bar stands whole above the client area, its three menus in one
  // row, whether the client area scrolls or not.
  void menuBarStandsAboveTheClient_data() { ScreenRows(); }
  void menuBarStandsAboveTheClient() {
    QFETCH(QString, screen);
    TempFolder site;
    WindowOnFolder window(site, nullptr, Screen(screen));
    TForm1& form = *window.form;
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    CheckFit(form);
    const QMenuBar* menu = form.MainMenu1;
    QVERIFY(menu->isVisible());
    QCOMPARE(menu->geometry(), QRect(0, 0, form.width(), menu->sizeHint().height()));
    QCOMPARE(form.View()->geometry(),
             QRect(0, menu->height(), form.width(), form.height() - menu->height()));
    const QList<QAction*> menus = menu->actions();
    QCOMPARE(menus.size(), 3);
    for (QAction* entry : menus) {
      const QRect at = menu->actionGeometry(entry);
      QVERIFY2(menu->rect().contains(at), qPrintable(entry->text()));
      QCOMPARE(at.top(), menu->actionGeometry(menus[0]).top());
    }
  }

  void movingToAnotherScreenDecidesAnew() {
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.size() < 2) QSKIP("needs two screens; this display has one");
    TempFolder site;
    for (QScreen* from : screens) {
      WindowOnFolder window(site, nullptr, from);
      TForm1& form = *window.form;
      QVERIFY(QTest::qWaitForWindowExposed(&form));
      for (QScreen* to : screens) {
        if (to == from) continue;
        form.move(to->availableGeometry().topLeft());
        QTRY_COMPARE(form.screen(), to);
        CheckFit(form);
        if (QTest::currentTestFailed()) return;
      }
    }
  }

 private:
  static QScreen* Screen(const QString& name) {
    for (QScreen* screen : QGuiApplication::screens()) {
      if (screen->name() == name) return screen;
    }
    return nullptr;
  }

  static void ScreenRows() {
    QTest::addColumn<QString>("screen");
    for (QScreen* screen : QGuiApplication::screens()) {
      const QSize size = screen->geometry().size();
      QTest::newRow(qPrintable(QStringLiteral("%1 (%2x%3 at %4)")
                                   .arg(screen->name())
                                   .arg(size.width())
                                   .arg(size.height())
                                   .arg(screen->devicePixelRatio())))
          << screen->name();
    }
  }
};

RegisterWindowTest<ScreenFitTest> registered;

}  // namespace
}  // namespace hlc::testing

#include "screen_fit_test.moc"
