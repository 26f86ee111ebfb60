// The menu bar of Form1: its captions and access keys, the folder dialog
// that opens a folder as the directory list does, the read-me, the About box
// with the notices it carries, and the end of the program.
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabWidget>

#include "app/about_box.h"
#include "app/program_files.h"
#include "app/window_tests.h"

namespace hlc::testing {
namespace {

// index.htm names one target that exists, sub/a.htm, and one that does not, gone.gif, so a check
// has something to report as missing. sub/note.txt is there to be left out: after the move into
// sub the page list must hold a.htm and b.html only.
void WriteSite(const TempFolder& site) {
  site.Write("index.htm", "<a href=\"sub/a.htm\">a</a><img src=\"gone.gif\">");
  site.Write("pic.gif", "x");
  site.Write("sub/a.htm", "<img src=\"../pic.gif\">");
  site.Write("sub/b.html", "b");
  site.Write("sub/note.txt", "x");
}

// What a folder change shows: the folder, the lists and their selection.
QStringList Shown(const TForm1& form) {
  // Each list becomes one string, even when it is empty, so two results have the same length and
  // can be compared entry by entry.
  QStringList shown = {Q(form.TargetFolder), Q(form.DirectoryListBox1->Directory()),
                       CurrentFolder(), form.DriveComboBox1->currentText()};
  const ListBox* lists[] = {form.FileListBox1, form.FileListBox3, form.ListBox1, form.ListBox2,
                            form.ListBox3,     form.ListBox4,     form.ListBox5, form.ListBox6,
                            form.ListBox7,     form.ListBox8,     form.ListBox9};
  for (const ListBox* list : lists) {
    QStringList rows = Rows(*list);
    // Marks the selection within the text, as in "a.htm [selected]|b.html [selected]". Two windows
    // with equal rows but different selections therefore compare as different.
    for (int row : SelectedRows(*list)) rows[row] += QStringLiteral(" [selected]");
    shown << rows.join(QStringLiteral("|"));
  }
  return shown;
}

// Looks the action up by its object name anywhere below the menu bar. A name that is not found
// gives null, which then fails the comparison with the form's own pointer.
QAction* Entry(const TForm1& form, const char* name) {
  return form.MainMenu1->findChild<QAction*>(QString::fromUtf8(name));
}

// Tests that need a window declare the TempFolder first. Locals are destroyed in reverse order, so
// the window is gone before its folder is.
class MainMenuTest : public QObject {
  Q_OBJECT

 private slots:
  void captionsAndAccessKeys() {
    TempFolder site;
    WindowOnFolder window(site);
    TForm1& form = *window.form;
    QStringList titles;
    // The bar's own actions are the titles of its menus, in display order, so the comparison below
    // also fixes their order.
    for (QAction* menu : form.MainMenu1->actions()) titles << menu->text();
    QCOMPARE(titles, QStringList({"ファイル(&F)", "ツール(&T)", "ヘルプ(&H)"}));
    // Each row ties an object name to the form's member, the caption and the title of the menu
    // that has to hold it.
    const struct {
      const char* name;
      QAction* action;
      const char* caption;
      const char* menu;
    } entries[] = {
        {"MenuOpenFolder", form.MenuOpenFolder, "フォルダを選ぶ(&O)...", "ファイル(&F)"},
        {"MenuExit", form.MenuExit, "終了(&X)", "ファイル(&F)"},
        {"MenuCheckSite", form.MenuCheckSite, "サイト全体を調べる(&S)...", "ツール(&T)"},
        {"MenuServerCheck", form.MenuServerCheck, "サーバーから見た確認(&V)", "ツール(&T)"},
        {"MenuUsage", form.MenuUsage, "使い方(&U)", "ヘルプ(&H)"},
        {"MenuAbout", form.MenuAbout, "バージョン情報(&A)", "ヘルプ(&H)"},
    };
    for (const auto& entry : entries) {
      QCOMPARE(Entry(form, entry.name), entry.action);
      QCOMPARE(entry.action->text(), QString::fromUtf8(entry.caption));
      // Starts as false and is set only under a matching title, so a menu that was renamed or is
      // absent fails the test instead of being passed over.
      bool inMenu = false;
      for (QAction* menu : form.MainMenu1->actions()) {
        if (menu->text() == QString::fromUtf8(entry.menu)) {
          inMenu = menu->menu()->actions().contains(entry.action);
        }
      }
      QVERIFY2(inMenu, entry.name);
    }
    QCOMPARE(form.MenuCheckSite->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+S")));
    // The menu bar takes no part in the tab order of the controls.
    QCOMPARE(form.MainMenu1->focusPolicy(), Qt::NoFocus);
  }

  void altAndTheAccessKeyOpensItsMenu() {
    TempFolder site;
    WindowOnFolder window(site);
    TForm1& form = *window.form;
    // The key press below goes through the window's shortcut handling, which needs the window to
    // be active first.
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // Qt lists the objects an action was added to; the first is taken to be its menu. front() on
    // an empty list is undefined, hence the test before it.
    QMenu* file = form.MenuOpenFolder->associatedObjects().isEmpty()
                      ? nullptr
                      : qobject_cast<QMenu*>(form.MenuOpenFolder->associatedObjects().front());
    QVERIFY(file);
    QTest::keyClick(&form, Qt::Key_F, Qt::AltModifier);
    QTRY_VERIFY(file->isVisible());
    // Sent to the menu and not to the form, because an open popup is what receives the keyboard.
    QTest::keyClick(file, Qt::Key_Escape);
    QTRY_VERIFY(!file->isVisible());
  }

  // The dialog starts in the folder under investigation; its folder then
  // changes everything that a double-click on it in the directory list does.
  void pickedFolderOpensAsTheDirectoryListWould() {
    TempFolder site;
    WriteSite(site);
    const Text sub = site.Join("sub");
    // Declared outside the block so that it outlives the first window. The block's end destroys
    // that window, and the second one starts again from the site's top folder.
    QStringList byDirectoryList;
    {
      WindowOnFolder window(site);
      TForm1& form = *window.form;
      // Fills lists before the move. Without rows in them, a move that forgot to clear a list
      // would look the same as one that cleared it.
      form.BitBtn5->click();
      form.BitBtn1->click();
      DoubleClickRow(form.DirectoryListBox1, RowOf(*form.DirectoryListBox1, sub));
      byDirectoryList = Shown(form);
      QVERIFY(window.errors.messages.isEmpty());
    }
    WindowOnFolder window(site);
    TForm1& form = *window.form;
    form.BitBtn5->click();
    form.BitBtn1->click();
    // The second window must have rows to lose as well, or the comparison with the first would
    // prove little.
    QVERIFY(form.ListBox2->Count() > 0 && form.ListBox3->Count() > 0);
    // The test's folder chooser returns this answer and records the folder it was asked to start
    // in.
    window.folderChooser.answer = sub;
    form.MenuOpenFolder->trigger();
    QCOMPARE(window.folderChooser.starts.size(), std::size_t{1});
    QCOMPARE(Q(window.folderChooser.starts[0]), Q(site.text()));
    QVERIFY(window.errors.messages.isEmpty());
    QCOMPARE(Shown(form), byDirectoryList);
    QCOMPARE(Q(form.TargetFolder), Q(sub));
    QCOMPARE(Rows(*form.FileListBox1), QStringList({"a.htm", "b.html"}));
  }

  void cancelledDialogChangesNothing() {
    TempFolder site;
    WriteSite(site);
    WindowOnFolder window(site);
    TForm1& form = *window.form;
    // Gives the lists rows, which an unwanted folder change would alter and the comparison would
    // then show.
    form.BitBtn5->click();
    const QStringList before = Shown(form);
    // No answer stands for a cancelled dialog. The count of starts below shows that the dialog was
    // really asked, so the unchanged state is not due to a menu entry that does nothing.
    window.folderChooser.answer.reset();
    form.MenuOpenFolder->trigger();
    QCOMPARE(window.folderChooser.starts.size(), std::size_t{1});
    QCOMPARE(Shown(form), before);
    QVERIFY(window.errors.messages.isEmpty());
  }

  void exitClosesTheWindow() {
    TempFolder site;
    WindowOnFolder window(site);
    TForm1& form = *window.form;
    // Without this wait, a window that had never appeared would also pass the final check for
    // being invisible.
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.MenuExit->trigger();
    QTRY_VERIFY(!form.isVisible());
  }

  // The read-me beside the program in the build tree, handed to the desktop's
  // default program as a double-click on a listed file is.
  void usageOpensTheReadMe() {
    TempFolder site;
    WindowOnFolder window(site);
    TForm1& form = *window.form;
    form.MenuUsage->trigger();
    QVERIFY(window.errors.messages.isEmpty());
    QCOMPARE(window.shell.calls.size(), std::size_t{1});
    const ShellCall& call = window.shell.calls[0];
    QCOMPARE(call.owner, &form);
    QCOMPARE(call.verb, QString("OPEN"));
    QVERIFY2(call.file.startsWith('"') && call.file.endsWith('"'), qPrintable(call.file));
    // Drops one quote at each end: a quoted string of 10 characters gives the 8 from index 1 on.
    const QString path = call.file.mid(1, call.file.size() - 2);
    // The shell's path has the system's separators and filePath() joins with "/", so one side is
    // converted before they are compared.
    QCOMPARE(QDir::fromNativeSeparators(path),
             QDir(QCoreApplication::applicationDirPath()).filePath("README-ja.txt"));
    QFile readMe(path);
    QVERIFY(readMe.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(readMe.readAll());
    // The literals are joined at compile time, so HLC_VERSION must itself be a string literal. The
    // next check makes sure that no placeholder was left unfilled.
    QVERIFY(text.contains(QStringLiteral("htmllinkcheck " HLC_VERSION)));
    QVERIFY(!text.contains(QStringLiteral("@VERSION@")));
  }

  // Installed, the program is in bin/ and its read-me in share/doc/ below
  // the same prefix; one beside the program comes first.
  void readMeIsFoundBesideTheProgramOrInstalled() {
    TempFolder prefix;
    prefix.MakeFolder("bin");
    const QString bin = Q(prefix.Join("bin"));
    // The three stages build on each other: no file gives an empty path, the installed one alone
    // is found, and then the one beside the program wins over it. Writing the nearer file first
    // would leave the installed place untested.
    QCOMPARE(ReadMePathFor(bin), QString());
    prefix.Write("share/doc/htmllinkcheck/README-ja.txt", "installed");
    // Both sides are cleaned, so that a path which climbs out of bin with ".." still equals the
    // direct one.
    QCOMPARE(QDir::cleanPath(ReadMePathFor(bin)),
             QDir::cleanPath(Q(prefix.Join("share/doc/htmllinkcheck/README-ja.txt"))));
    prefix.Write("bin/README-ja.txt", "beside");
    QCOMPARE(QDir::cleanPath(ReadMePathFor(bin)), QDir::cleanPath(Q(prefix.Join("bin/README-ja.txt"))));
  }

  void aboutBoxShowsTheVersionAndEveryNotice() {
    TempFolder site;
    WindowOnFolder window(site);
    TForm1& form = *window.form;
    // The trigger has to return while the box is open, since the checks that follow read the open
    // box. The box is found as a child of the form.
    form.MenuAbout->trigger();
    AboutBox* box = form.findChild<AboutBox*>();
    QVERIFY(box);
    QTRY_VERIFY(box->isVisible());
    QVERIFY(box->isModal());  // over the main window, which waits for it
    QCOMPARE(box->windowTitle(), QString("バージョン情報"));
    QVERIFY(box->findChild<QLabel*>("ProgramName")->text().contains("HTMLリンクのチェック"));
    QCOMPARE(box->findChild<QLabel*>("ProgramVersion")->text(),
             QStringLiteral("バージョン " HLC_VERSION));

    // Each notice whole, as the packages carry it: the file's own words for
    // the library it covers.
    QStringList titles;
    for (int i = 0; i < box->Notices()->count(); ++i) {
      titles << box->Notices()->tabText(i);
      const auto* text = qobject_cast<QPlainTextEdit*>(box->Notices()->widget(i));
      // The cast gives null for a page of another widget type, so the pointer is tested before it
      // is used.
      QVERIFY(text && text->isReadOnly());
      const QString notice = text->toPlainText();
      // The length rules out an empty or shortened notice, and a failure names the tab concerned.
      QVERIFY2(notice.size() > 1000 && notice.contains("Copyright", Qt::CaseInsensitive),
               qPrintable(titles.back()));
    }
    QVERIFY(titles.contains("Qt 6"));
    QVERIFY(titles.contains("libxml2"));
    QVERIFY(titles.contains("libcurl"));
    QVERIFY(titles.contains("GCC の実行時ライブラリ"));
    // titles was filled in tab order, so an index in it is also a tab index. The contains() checks
    // above must come first: an absent title would give -1, and no widget to read from.
    const auto noticeOf = [&](const QString& title) {
      return qobject_cast<QPlainTextEdit*>(box->Notices()->widget(titles.indexOf(title)))
          ->toPlainText();
    };
    QVERIFY(noticeOf("Qt 6").contains("qtbase"));
    QVERIFY(noticeOf("libxml2").contains("libxml2"));
    QVERIFY(noticeOf("libcurl").contains("curl"));
    QVERIFY(noticeOf("GCC の実行時ライブラリ").contains("GCC"));

    box->close();
    // Closing must also delete the box, which may take a turn of the event loop, so the check is
    // repeated until it holds. box must not be used after this.
    QTRY_VERIFY(form.findChild<AboutBox*>() == nullptr);  // gone with its texts
  }
};

RegisterWindowTest<MainMenuTest> registered;

}  // namespace
}  // namespace hlc::testing

#include "main_menu_test.moc"
