// Folder navigation and shell opening in Form1: the directory list's moves,
// a folder that cannot be entered, the item index, and what each double-click
// hands to the shell.
#include <filesystem>

#include <QSignalSpy>
#include <QTimer>

#include "app/window_tests.h"
#include "platform/error.h"
#include "platform/file_system.h"
#include "test_support/special_files.h"

namespace hlc::testing {
namespace {

namespace fs = std::filesystem;

// Each entry has a part to play. index.htm names next/n1.htm and pic.gif, which exist, and
// lost.gif, which does not; its "word" is what the search finds. No page names spare.png. next
// holds two pages, a picture, a hidden page that must stay out of the lists, and a sub-folder.
// gone is there for a test to remove.
void WriteSites(const TempFolder& site) {
  site.Write("index.htm", "<meta charset=UTF-8><a href=\"next/n1.htm\">n</a>"
                          "<img src=\"pic.gif\"><img src=\"lost.gif\">word");
  site.Write("pic.gif", "x");
  site.Write("spare.png", "x");
  site.Write("next/n1.htm", "n1");
  site.Write("next/N2.html", "n2");
  site.Write("next/moved.gif", "x");
  site.Write("next/.hid.htm", "hidden");
  // The leading dot hides a file by convention on POSIX systems but means nothing to Windows, so
  // the name alone is not enough.
  HideFile(site.path() / "next/.hid.htm");
  site.MakeFolder("next/deeper");
  site.MakeFolder("gone");
}

// `relative` ("next/n1.htm") under the site, in the system's spelling and
// quoted, as the shell gets it.
QString InSite(const TempFolder& site, const QString& relative) {
  // On a POSIX system, with the site at /tmp/s, "next/n1.htm" becomes "/tmp/s/next/n1.htm" with
  // the quotes included.
  return "\"" + Q(site.text() + PathSeparator() + ToSystemSeparators(ToText(relative))) + "\"";
}

// Either the shell got one call, `verb` on `file` with the window as
// owner, or, for an empty `file`, the error box said `message` and the
// shell got none.
void ExpectOpening(const WindowOnFolder& window, const QString& verb, const QString& file,
                   const QString& message) {
  // A failed check returns from this helper only, not from the test that called it. Both callers
  // therefore make it their last step.
  if (file.isEmpty()) {
    QCOMPARE(window.errors.messages, QStringList({message}));
    QVERIFY(window.shell.calls.empty());
    return;
  }
  // Checked before the shell's calls, so that a failure prints the messages the user would have
  // seen.
  QVERIFY2(window.errors.messages.isEmpty(), qPrintable(window.errors.messages.join(";")));
  QCOMPARE(window.shell.calls.size(), 1u);
  QCOMPARE(window.shell.calls[0].owner, window.form.get());
  QCOMPARE(window.shell.calls[0].verb, verb);
  QCOMPARE(window.shell.calls[0].file, file);
}

// Fills every list: link check, search and the picture listing.
void UseEveryList(TForm1& form) {
  // The search word has to be in Edit2 before BitBtn7 is clicked. The picture button, BitBtn2,
  // also sets the mask of FileListBox3, which a later folder change keeps.
  form.BitBtn5->click();
  form.Edit2->setText("word");
  form.BitBtn7->click();
  form.BitBtn2->click();
  // Tests that expect lists to be cleared or kept prove nothing on empty lists, so rows are
  // demanded here. A failure is recorded, but the calling test still runs on.
  QVERIFY(form.ListBox1->Count() > 0 && form.ListBox8->Count() > 0 && form.ListBox3->Count() > 0);
}

// State that a refused or needless move must leave alone. It holds the rows of the lists but not
// their selection, so a changed selection goes unnoticed here. The defaulted comparison covers
// every field, including one added later.
struct Snapshot {
  QString target;
  QString directory;
  QString cwd;
  QStringList lists;
  bool operator==(const Snapshot&) const = default;
};

Snapshot Take(const TForm1& form) {
  Snapshot snapshot{Q(form.TargetFolder), Q(form.DirectoryListBox1->Directory()), CurrentFolder(),
                    {}};
  const ListBox* lists[] = {form.FileListBox1, form.FileListBox3, form.ListBox1, form.ListBox2,
                            form.ListBox3,     form.ListBox4,     form.ListBox5, form.ListBox6,
                            form.ListBox7,     form.ListBox8,     form.ListBox9};
  for (const ListBox* list : lists) {
    // An empty list still adds an empty string, so the position in lists always means the same
    // list box.
    snapshot.lists << Rows(*list).join("|");
  }
  return snapshot;
}

// Every test makes its own window, so the recorded shell calls and error messages start empty and
// can be compared as whole lists.
class NavigationTest : public QObject {
  Q_OBJECT

 private slots:
  void doubleClickOnASubFolderChangesTheFolder() {
    TempFolder site;
    WriteSites(site);
    WindowOnFolder window(site);
    TForm1& form = *window.form;
    UseEveryList(form);
    // Kept for later, because the search results are the one set of rows among ListBox1 to
    // ListBox9 that survives a change of folder.
    const QStringList hits = Rows(*form.ListBox8);
    const Text next = site.Join("next");

    DoubleClickRow(form.DirectoryListBox1, RowOf(*form.DirectoryListBox1, next));

    QVERIFY(window.errors.messages.isEmpty());
    QCOMPARE(Q(form.TargetFolder), Q(next));
    QCOMPARE(Q(form.DirectoryListBox1->Directory()), Q(next));
    QCOMPARE(CurrentFolder(), Q(next));
    // ListBox8 is left out on purpose; its rows are compared with the saved hits just after the
    // loop.
    for (ListBox* list : {form.ListBox1, form.ListBox2, form.ListBox3, form.ListBox4,
                          form.ListBox5, form.ListBox6, form.ListBox7, form.ListBox9}) {
      QCOMPARE(list->Count(), 0);
    }
    QCOMPARE(Rows(*form.ListBox8), hits);
    // The order ignores case, since by character code "N2.html" would come before "n1.htm". The
    // hidden page must not appear.
    QCOMPARE(Rows(*form.FileListBox1), QStringList({"n1.htm", "N2.html"}));
    // A folder change leaves every page selected, here rows 0 and 1.
    QCOMPARE(SelectedRows(*form.FileListBox1), QList<int>({0, 1}));
    // FileListBox3 keeps the mask that the picture button set.
    QCOMPARE(Q(form.FileListBox3->Mask()), form.Edit3->text());
    QCOMPARE(Rows(*form.FileListBox3), QStringList({"moved.gif"}));
    // The directory list shows the new folder's own entry selected.
    QCOMPARE(Q(form.DirectoryListBox1->GetItemPath(form.DirectoryListBox1->ItemIndex())), Q(next));
    QVERIFY(RowOf(*form.DirectoryListBox1, site.Join("next/deeper")) > 0);

    // Back up to the parent by its entry.
    DoubleClickRow(form.DirectoryListBox1, RowOf(*form.DirectoryListBox1, site.text()));
    QCOMPARE(Q(form.TargetFolder), Q(site.text()));
    QCOMPARE(Rows(*form.FileListBox1), QStringList({"index.htm"}));
    QCOMPARE(CurrentFolder(), Q(site.text()));
  }

  void enterMovesAndASingleClickOnlySelects() {
    TempFolder site;
    WriteSites(site);
    WindowOnFolder window(site);
    TForm1& form = *window.form;
    // Counts the list's Change signals, which tells a mere selection from a move even before the
    // form's folder is looked at.
    QSignalSpy moves(form.DirectoryListBox1, &DirectoryListBox::Change);
    ClickRow(form.DirectoryListBox1, RowOf(*form.DirectoryListBox1, site.Join("next")));
    QCOMPARE(moves.count(), 0);
    QCOMPARE(Q(form.TargetFolder), Q(site.text()));
    // Return acts on the row that the click left current, so it needs the click before it.
    QTest::keyClick(form.DirectoryListBox1, Qt::Key_Return);
    QCOMPARE(moves.count(), 1);
    QCOMPARE(Q(form.TargetFolder), Q(site.Join("next")));
  }

  void doubleClickOnTheCurrentFolderChangesNothing() {
    TempFolder site;
    WriteSites(site);
    WindowOnFolder window(site);
    TForm1& form = *window.form;
    UseEveryList(form);
    // Taken with the lists filled: entering the folder anew would clear them, and the comparison
    // would show it.
    const Snapshot before = Take(form);
    DoubleClickRow(form.DirectoryListBox1, RowOf(*form.DirectoryListBox1, site.text()));
    QVERIFY(Take(form) == before);
    QVERIFY(window.errors.messages.isEmpty());
  }

  void pagesAreSelectedAfterThePendingMessages() {
    TempFolder site;
    WriteSites(site);
    WindowOnFolder window(site);
    TForm1& form = *window.form;
    QString seenTarget;
    QStringList seenPages;
    int seenSelected = -1;
    // Queued before the move, so it runs as soon as the move lets pending events through. It then
    // records what the form looks like at that moment: the new folder and its pages are in place
    // but none is selected yet. The starting value -1 would remain if the timer never ran.
    QTimer::singleShot(0, &form, [&] {
      seenTarget = Q(form.TargetFolder);
      seenPages = Rows(*form.FileListBox1);
      seenSelected = static_cast<int>(SelectedRows(*form.FileListBox1).size());
    });
    // Makes the row current directly instead of by a simulated click, which could process events
    // and fire the timer before the move has begun.
    form.DirectoryListBox1->setCurrentIndex(
        form.DirectoryListBox1->model()->index(RowOf(*form.DirectoryListBox1, site.Join("next")), 0));
    form.DirectoryListBox1->OpenCurrent();
    // Nothing runs the event loop between OpenCurrent and these checks, so a filled seenTarget
    // proves that the events were handled inside the call.
    QCOMPARE(seenTarget, Q(site.Join("next")));
    QCOMPARE(seenPages, QStringList({"n1.htm", "N2.html"}));
    QCOMPARE(seenSelected, 0);
    // By the time the call returns, the selection that was still absent in the timer is complete.
    QCOMPARE(SelectedRows(*form.FileListBox1), QList<int>({0, 1}));
  }

  void folderThatCannotBeEnteredChangesNothing() {
    TempFolder site;
    WriteSites(site);
    WindowOnFolder window(site);
    TForm1& form = *window.form;
    UseEveryList(form);
    const Snapshot before = Take(form);
    // The count is taken before the folder is removed: the failed move must not reread the list
    // either, so the entry of the vanished folder stays.
    const int rows = form.DirectoryListBox1->Count();
    // Tests may run as root, whom no permission keeps out: the folder vanishes.
    std::filesystem::remove(site.path() / "gone");

    // The row can still be found, because the list was read while the folder existed.
    DoubleClickRow(form.DirectoryListBox1, RowOf(*form.DirectoryListBox1, site.Join("gone")));

    // 2 is the system's code for a file or folder that is not found.
    QCOMPARE(window.errors.messages, QStringList({"I/O エラー 2"}));
    QVERIFY(Take(form) == before);
    QCOMPARE(form.DirectoryListBox1->Count(), rows);
  }

  void choosingTheShownDriveChangesNothing() {
    TempFolder site;
    WriteSites(site);
    WindowOnFolder window(site);
    TForm1& form = *window.form;
    UseEveryList(form);
    // Precondition: the choice made below has to be the drive that the directory list already
    // shows.
    QCOMPARE(Q(form.DriveComboBox1->Drive()), Q(form.DirectoryListBox1->Drive()));
    const Snapshot before = Take(form);
    // Qt sends activated when the user picks an entry, even the current one. Setting the same
    // index from code would send nothing, so the signal is emitted by hand.
    emit form.DriveComboBox1->activated(form.DriveComboBox1->currentIndex());
    QVERIFY(Take(form) == before);
  }

  // An entry that is there opens by its full path; one that is not brings
  // the program's own message, and the shell is not asked.
  void doubleClicksOpenTheirEntry_data() {
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("opened");  // under the folder; none: the message
    QTest::addColumn<QString>("message");
    QTest::newRow("FileListBox1") << "FileListBox1" << 0 << "index.htm" << "";
    // Row 0 is pic.gif, so row 1 shows that the clicked row counts and not simply the first.
    QTest::newRow("FileListBox3") << "FileListBox3" << 1 << "spare.png" << "";
    QTest::newRow("ListBox2") << "ListBox2" << 0 << "" << "「lost.gif」が見つかりません。";
    // spare.png is the picture that no page of the site names.
    QTest::newRow("ListBox3") << "ListBox3" << 0 << "spare.png" << "";
    QTest::newRow("ListBox4") << "ListBox4" << 0 << "index.htm" << "";
    QTest::newRow("ListBox5") << "ListBox5" << 0 << "next/n1.htm" << "";
    QTest::newRow("ListBox6") << "ListBox6" << 0 << "pic.gif" << "";
    // The search has one hit, so row 1 is the closing line. It is treated like any other entry,
    // and as no such file exists the message quotes it.
    QTest::newRow("ListBox8 end line") << "ListBox8" << 1 << "" << "「---end---」が見つかりません。";
    // PageCharsets opens the first link target, whichever row was clicked.
    QTest::newRow("ListBox9") << "ListBox9" << 0 << "pic.gif" << "";
  }

  void doubleClicksOpenTheirEntry() {
    QFETCH(QString, list);
    QFETCH(int, row);
    QFETCH(QString, opened);
    QFETCH(QString, message);
    TempFolder site;
    WriteSites(site);
    WindowOnFolder window(site);
    TForm1& form = *window.form;
    UseEveryList(form);
    // The object names equal the member names, which lets the table name a list as text. An
    // unknown name gives null and fails on the next line.
    auto* control = form.findChild<ListBox*>(list);
    QVERIFY(control);
    DoubleClickRow(control, row);
    // With no file expected, the empty string makes ExpectOpening check the message and the
    // silence of the shell instead.
    ExpectOpening(window, "OPEN", opened.isEmpty() ? "" : InSite(site, opened), message);
  }

  // What a page's link may name beside its site's files: a web or mail
  // address opens as written; another scheme, another computer or a
  // missing name is refused with the reason; a file that would run
  // something is shown in its folder.
  void linkTargetsOpenOnlyWhatIsSafe_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("verb");  // empty: refused
    // The temporary folder does not exist yet when this table is built, so "<folder>" holds its
    // place until the test runs.
    QTest::addColumn<QString>("opened");
    QTest::addColumn<QString>("message");
    // The end of the message shared by the refused schemes; each row puts its own quoted target in
    // front.
    const QString otherScheme =
        "は開きません。ウェブ (http:、https:) とメール (mailto:) のアドレスのほかは、"
        "リンクから開かないようにしています。";
    QTest::newRow("web") << "https://example.org/a?b=1" << "OPEN" << "\"https://example.org/a?b=1\""
                         << "";
    QTest::newRow("mail") << "mailto:someone@example.org" << "OPEN"
                          << "\"mailto:someone@example.org\"" << "";
    QTest::newRow("handler") << "ms-msdt:/id PCWDiagnostic" << "" << ""
                             << "「ms-msdt:/id PCWDiagnostic」" + otherScheme;
    QTest::newRow("search") << "search-ms:query=x" << "" << "" << "「search-ms:query=x」" + otherScheme;
    QTest::newRow("file address") << "file:///etc/passwd" << "" << ""
                                  << "「file:///etc/passwd」" + otherScheme;
    // The mixed case shows that the spelling of a scheme does not get it past the refusal.
    QTest::newRow("script address") << "JavaScript:alert(1)" << "" << ""
                                    << "「JavaScript:alert(1)」" + otherScheme;
    // Half of the backslashes are C++ escapes: the page names \\server\share\x.exe.
    QTest::newRow("network") << "\\\\server\\share\\x.exe" << "" << ""
                             << "「\\\\server\\share\\x.exe」は開きません。ほかのコンピューターの"
                                "場所は、リンクから開かないようにしています。";
    // A bare name counts only as a file of the site. None has this name, so it is reported as not
    // found and the shell never gets to look for a program.
    QTest::newRow("program by its bare name") << "notepad" << "" << "" << "「notepad」が見つかりません。";
    // The file exists, but the shell is asked to explore its folder and is not given the file.
    QTest::newRow("batch file") << "run.bat" << "explore" << "<folder>" << "";
    // Windows drops dots at the end of a file name, so this name leads to tool.lnk there. The
    // extension has to be judged without them.
    QTest::newRow("shortcut, dots after it") << "tool.lnk.." << "explore" << "<folder>" << "";
    // An ordinary file opens directly, with its extension in capitals too.
    QTest::newRow("picture") << "pic.GIF" << "OPEN" << "<folder>/pic.GIF" << "";
  }

  void linkTargetsOpenOnlyWhatIsSafe() {
    QFETCH(QString, target);
    QFETCH(QString, verb);
    QFETCH(QString, opened);
    QFETCH(QString, message);
    TempFolder site;
    // The page names exactly one target, so the check puts a single entry either among the missing
    // or among those found.
    site.Write("index.htm", "<img src=\"" + target.toStdString() + "\">");
    // All three files exist in every run, so a target is missing only when it names none of them.
    for (const char* file : {"run.bat", "tool.lnk..", "pic.GIF"}) site.Write(file, "x");
    WindowOnFolder window(site);
    TForm1& form = *window.form;
    form.BitBtn5->click();
    // Among the missing targets, or the targets that are there.
    if (form.ListBox2->Count() == 1) {
      DoubleClickRow(form.ListBox2, 0);
    } else {
      QCOMPARE(form.ListBox1->Count(), 1);
      // Calls the handler directly, with no mouse event on the list.
      form.ListBox1DblClick(form.ListBox1);
    }
    if (opened == "<folder>") {
      // The folder is handed over with a separator at its end, inside the quotes.
      opened = "\"" + Q(site.text() + PathSeparator()) + "\"";
    } else if (opened.startsWith("<folder>/")) {
      // "<folder>/" has 9 characters, so "<folder>/pic.GIF" leaves "pic.GIF" to be placed under
      // the site.
      opened = InSite(site, opened.mid(9));
    }
    ExpectOpening(window, verb, opened, message);
  }

  void mwListOpensItsEntry() {
    TempFolder site;
    site.Write("a.htm", "<a href=\"b.mwz\">");
    site.Write("b.mwz", "x");
    WindowOnFolder window(site);
    window.form->BitBtn5->click();
    // The link to a .mwz file is expected in ListBox7, as its first row, and opens there like
    // other existing targets.
    DoubleClickRow(window.form->ListBox7, 0);
    QCOMPARE(window.shell.calls.size(), 1u);
    QCOMPARE(window.shell.calls[0].file, InSite(site, "b.mwz"));
  }

  void hiddenLinkTargetsOpenFromTheirHandler() {
    TempFolder site;
    WriteSites(site);
    WindowOnFolder window(site);
    window.form->BitBtn5->click();
    // No row is clicked beforehand, so the handler has to find its entry without the mouse. The
    // expected one is pic.gif, the picture that exists.
    window.form->ListBox1DblClick(window.form->ListBox1);
    QCOMPARE(window.shell.calls.size(), 1u);
    QCOMPARE(window.shell.calls[0].file, InSite(site, "pic.gif"));
  }

  void doubleClickingAPageLeavesItTheOnlySelectedOne() {
    TempFolder site;
    WriteSites(site);
    // A second page is needed, since with one alone the selection could not shrink. index.htm is
    // row 0 and other.htm row 1.
    site.Write("other.htm", "x");
    WindowOnFolder window(site);
    TForm1& form = *window.form;
    QCOMPARE(SelectedRows(*form.FileListBox1), QList<int>({0, 1}));
    DoubleClickRow(form.FileListBox1, 1);
    QCOMPARE(SelectedRows(*form.FileListBox1), QList<int>({1}));
    QCOMPARE(window.shell.calls.back().file, InSite(site, "other.htm"));
  }

  void openFolderHandsTheFolderToTheExplorer() {
    TempFolder site;
    WindowOnFolder window(site);
    window.form->BitBtn6->click();
    QCOMPARE(window.shell.calls.size(), 1u);
    QCOMPARE(window.shell.calls[0].owner, window.form.get());
    QCOMPARE(window.shell.calls[0].verb, QString("explore"));
    // The path ends in a separator, unlike the folder text the form itself keeps.
    QCOMPARE(window.shell.calls[0].file, "\"" + Q(site.text() + PathSeparator()) + "\"");
  }

  void doubleClickWithoutAnEntryIsTheListIndexError_data() {
    // In each case the item index is -1: three lists have had no check or search to fill them, and
    // FileListBox3 has files but no selected entry.
    QTest::addColumn<QString>("list");
    QTest::newRow("empty ListBox2") << "ListBox2";
    QTest::newRow("empty ListBox8") << "ListBox8";
    QTest::newRow("ListBox9 before any check") << "ListBox9";
    QTest::newRow("FileListBox3 without selection") << "FileListBox3";
  }

  void doubleClickWithoutAnEntryIsTheListIndexError() {
    QFETCH(QString, list);
    TempFolder site;
    WriteSites(site);
    WindowOnFolder window(site);
    auto* control = window.form->findChild<ListBox*>(list);
    QVERIFY(control);
    DoubleClickEmptyPart(control);
    // The handler does not skip the index -1. Reading the entry fails, the user sees the error
    // with the index in it, and the shell is never reached.
    QCOMPARE(window.errors.messages,
             QStringList({"リストのインデックスが範囲を超えています (-1)"}));
    QVERIFY(window.shell.calls.empty());
  }

  void itemIndexFollowsTheCaret() {
    TempFolder site;
    for (const char* name : {"a.htm", "b.htm", "c.htm"}) site.Write(name, "x");
    WindowOnFolder window(site);
    TForm1& form = *window.form;
    FileListBox& pages = *form.FileListBox1;
    QCOMPARE(pages.ItemIndex(), 0);  // refilled: the caret is on the first entry
    // A plain click moves the caret and replaces the selection, here all three pages, with the
    // clicked row.
    ClickRow(&pages, 2);
    QCOMPARE(pages.ItemIndex(), 2);
    QCOMPARE(SelectedRows(pages), QList<int>({2}));
    // With Ctrl the click toggles one row: row 0 joins row 2, and the caret moves to row 0.
    ClickRow(&pages, 0, Qt::ControlModifier);
    QCOMPARE(pages.ItemIndex(), 0);
    QCOMPARE(SelectedRows(pages), QList<int>({0, 2}));
    ClickRow(&pages, 0, Qt::ControlModifier);  // unselected, still the caret
    QCOMPARE(pages.ItemIndex(), 0);
    QCOMPARE(SelectedRows(pages), QList<int>({2}));
    // New items put the caret on the first row without selecting it, so ItemIndex() gives 0 while
    // the selection is empty. Code that needs a selected row cannot rely on ItemIndex() here.
    form.ListBox5->SetItems({u"x", u"y"});
    QCOMPARE(form.ListBox5->ItemIndex(), 0);
    QCOMPARE(SelectedRows(*form.ListBox5), QList<int>());
    form.ListBox5->Clear();
    QCOMPARE(form.ListBox5->ItemIndex(), -1);

    // The single-selection list reports its selected entry only.
    FileListBox& files = *form.FileListBox3;
    // The list has files, but without a selection it reports -1, where FileListBox1 reports its
    // caret.
    QCOMPARE(files.ItemIndex(), -1);
    ClickRow(&files, 1);
    QCOMPARE(files.ItemIndex(), 1);
    // Rereading the folder drops the selection, and the index goes back to -1 with it.
    files.Update();
    QCOMPARE(files.ItemIndex(), -1);
  }

  void readingOutsideTheListFails() {
    TempFolder site;
    WindowOnFolder window(site);
    ListBox& list = *window.form->ListBox2;
    // With one item the only valid index is 0, so 1 is the first index past the end.
    list.SetItems({u"a"});
    try {
      list.Item(1);
      // Reached only if Item(1) returned; the exception otherwise leads straight to the check of
      // its message, which carries the index asked for.
      QFAIL("no failure");
    } catch (const PlatformError& failure) {
      QCOMPARE(Q(failure.message()), QString("リストのインデックスが範囲を超えています (1)"));
    }
    // Selected() has to check its range as well, at the lower end too.
    QVERIFY_THROWS_EXCEPTION(PlatformError, list.Selected(-1));
  }
};

RegisterWindowTest<NavigationTest> registered;

}  // namespace
}  // namespace hlc::testing

#include "navigation_test.moc"
