// The application object and the two boxes of the program: the title, Qt's
// Japanese texts, the default error box, the missing-page box, and the guard
// that keeps failures inside the event loop.
#include <QComboBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QToolTip>

#include <stdexcept>

#include "app/application_title.h"
#include "app/drive_combo_box.h"
#include "app/missing_page_box.h"
#include "app/window_font.h"
#include "app/window_tests.h"
#include "platform/error.h"

namespace hlc::testing {
namespace {

// What a message box looked like while it was open, copied out so that a test can check it after
// the box has closed. The icon, title, text, buttons and parent keep their empty defaults when no
// box was found.
struct BoxSeen {
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QString title;
  QString text;
  QList<QMessageBox::StandardButton> buttons;
  QWidget* parent = nullptr;
  QFont textFont;
  QFont buttonFont;
  int width = 0;
};

// Looks at the modal box as soon as it is open, then closes it.
void InspectNextBox(BoxSeen& seen) {
  // Has to be set up before the box opens, as opening blocks the test: the zero timer fires in the
  // box's own event loop. `seen` is held by reference and must live until then.
  QTimer::singleShot(0, [&seen] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    seen.icon = box->icon();
    seen.title = box->windowTitle();
    seen.text = box->text();
    for (QAbstractButton* button : box->buttons()) seen.buttons << box->standardButton(button);
    seen.parent = box->parentWidget();
    // Qt's own object name for the label that holds the message text; QMessageBox has no accessor
    // for that label.
    if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
      seen.textFont = label->font();
    }
    if (!box->buttons().isEmpty()) seen.buttonFont = box->buttons().front()->font();
    seen.width = box->width();
    // Ends the box's event loop, so that the call that opened it returns to the test.
    box->done(0);
  });
}

// Throws out of its event handler on a User event, standing in for a handler that does not catch
// its own failure. Other events go on to QObject.
class FailingObject : public QObject {
 public:
  bool event(QEvent* event) override {
    if (event->type() == QEvent::User) throw IoError(5);
    return QObject::event(event);
  }
};

class ApplicationTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test pairs this with the slot of the same name without "_data" and runs that slot once for
  // each row.
  void titleFromTheProgramFileName_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");
    // The first character as it stands, every later one in small letters.
    QTest::newRow("installed") << "/usr/bin/htmllinkcheck" << "htmllinkcheck";
    // The folder and all from the first dot are cut, which leaves "HtmlLinkCheck"; the H stays and
    // the later capitals become small.
    QTest::newRow("Windows name") << "C:/Tools/HtmlLinkCheck.exe" << "Htmllinkcheck";
    QTest::newRow("cut at the first dot") << "/opt/html.Link.Check" << "html";
    QTest::newRow("capitals") << "/x/LINK" << "Link";
    QTest::newRow("Japanese") << "/x/リンクCHECK.exe" << "リンクcheck";
  }

  void titleFromTheProgramFileName() {
    QFETCH(QString, path);
    QFETCH(QString, title);
    QCOMPARE(ApplicationTitleFor(path), title);
  }

  void applicationUsesItsTitleAndJapaneseQtTexts() {
    QCOMPARE(QCoreApplication::applicationName(),
             ApplicationTitleFor(QCoreApplication::applicationFilePath()));
    // Looks for the word inside the translation and not for equality, as a button text can also
    // carry its shortcut letter.
    QVERIFY(QCoreApplication::translate("QPlatformTheme", "&Yes").contains("はい"));
  }

  void errorBoxHasErrorIconOneOkButtonAndTheTitle() {
    BoxSeen seen;
    // Comes before the call that opens the box; the other way round, the test would wait there for
    // a person.
    InspectNextBox(seen);
    ShowErrorBox("I/O エラー 5");
    QCOMPARE(seen.icon, QMessageBox::Critical);
    QCOMPARE(seen.title, QCoreApplication::applicationName());
    QCOMPARE(seen.text, QString("I/O エラー 5"));
    QCOMPARE(seen.buttons, QList<QMessageBox::StandardButton>({QMessageBox::Ok}));
  }

  void missingPageBoxHasErrorIconAndOneYesButton() {
    QWidget owner;
    // The owner is on the stack, so the box must be closed before this slot ends; the inspection
    // sees to that.
    owner.show();
    MissingPageBox notice(&owner);
    BoxSeen seen;
    InspectNextBox(seen);
    notice.ShowMissingPage(u"index.htm", u"index.htmがありません。");
    QCOMPARE(seen.icon, QMessageBox::Critical);
    QCOMPARE(seen.text, QString("index.htmがありません。"));
    QCOMPARE(seen.buttons, QList<QMessageBox::StandardButton>({QMessageBox::Yes}));
    QCOMPARE(seen.parent, &owner);
  }

  // Follows one font through the places where Qt could fall back to another: both message boxes,
  // the tooltip and the drive list's popup. Each is compared by the family really drawn, not just
  // by the one asked for.
  void boxesTooltipsAndPopupsUseTheWindowFont() {
    const QFont font = WindowFont();
    QCOMPARE(QApplication::font().families(), font.families());
    QCOMPARE(QApplication::font().pixelSize(), 12);
    // The family that the system really draws with is a Japanese one.
    const QString drawn = QFontInfo(font).family();
    // QFontInfo gives the family that the system matched. A machine with none of the listed fonts
    // fails here, before the comparisons below that rely on `drawn`.
    QVERIFY2(font.families().contains(drawn), qPrintable(drawn));

    BoxSeen error;
    InspectNextBox(error);
    ShowErrorBox("I/O エラー 5");
    QWidget owner;
    owner.show();
    MissingPageBox notice(&owner);
    BoxSeen missing;
    InspectNextBox(missing);
    notice.ShowMissingPage(u"index.htm", u"index.htmがありません。");
    for (const BoxSeen* box : {&error, &missing}) {
      QCOMPARE(QFontInfo(box->textFont).family(), drawn);
      QCOMPARE(box->textFont.pixelSize(), 12);
      QCOMPARE(QFontInfo(box->buttonFont).family(), drawn);
      // Wide enough for its title in that font.
      QVERIFY(box->width >= QFontMetrics(font).horizontalAdvance(box->title));
    }

    QToolTip::showText(owner.mapToGlobal(QPoint(4, 4)), "リンク先ファイル名", &owner);
    QWidget* tip = nullptr;
    // The tooltip's class is private to Qt, so it is found by class name among the top-level
    // windows; a hidden one left from earlier does not count.
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (window->inherits("QTipLabel") && window->isVisible()) tip = window;
    }
    QVERIFY(tip);
    QCOMPARE(QFontInfo(tip->font()).family(), drawn);
    QCOMPARE(tip->font().pixelSize(), 12);
    QToolTip::hideText();

    DriveComboBox drives(&owner);
    drives.showPopup();
    QCOMPARE(QFontInfo(drives.view()->font()).family(), drawn);
    drives.hidePopup();
  }

  // Four failures and one clean run give four messages, in order. The first three failures go
  // through the guard directly; the last one passes through the application object's notify.
  void failuresGoToTheBoxAndNoFurther() {
    ErrorBoxRecorder errors;
    RunReportingFailures([] { throw ListIndexError(-1); });
    RunReportingFailures([] { throw std::runtime_error("plain failure"); });
    // An out-of-memory failure is told in a text of the program's own, unlike the runtime_error
    // above, whose what() is shown as it stands.
    RunReportingFailures([] { throw std::bad_alloc(); });
    RunReportingFailures([] {});
    // What a handler lets through, the application object catches.
    FailingObject failing;
    QEvent event(QEvent::User);
    // sendEvent delivers at once through the application's notify, so the exception is caught and
    // its message recorded before this returns.
    QCoreApplication::sendEvent(&failing, &event);
    QCOMPARE(errors.messages,
             QStringList({"リストのインデックスが範囲を超えています (-1)", "plain failure",
                          "メモリが足りないため、処理を最後まで続けられませんでした。",
                          "I/O エラー 5"}));
  }
};

// A namespace-scope object, so its constructor runs during static initialization, without a call
// from any test.
RegisterWindowTest<ApplicationTest> registered;

}  // namespace
}  // namespace hlc::testing

#include "application_test.moc"
