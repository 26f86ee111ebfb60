// The file list, the directory list and the drive selector on their own, on
// real temporary folders.
#include <QSignalSpy>

#include "app/directory_list_box.h"
#include "app/drive_combo_box.h"
#include "app/file_list_box.h"
#include "app/window_tests.h"
#include "platform/drives.h"
#include "platform/error.h"
#include "platform/file_system.h"
#include "test_support/special_files.h"

namespace hlc::testing {
namespace {

// Mixes letter case, hidden files and folders whose names match the masks, so a listing that
// wrongly takes a hidden file or a folder shows an extra row.
void WriteFiles(const TempFolder& folder) {
  for (const char* name : {"a.htm", "B.html", "c.HTM", "d.htmx", "e.html5", "img.GIF",
                           "img2.gif", "noext", ".hidden.htm", ".hidden.gif"}) {
    folder.Write(name, "x");
  }
  HideFile(folder.path() / ".hidden.htm");
  HideFile(folder.path() / ".hidden.gif");
  folder.MakeFolder("dir.htm");
  folder.MakeFolder("pics.gif");
}

// What "*.htm?" lists of them. Where the volume keeps 8.3 aliases,
// "e.html5" is also "E~1.HTM", which the mask matches.
QStringList PagesOf(const TempFolder& folder) {
  QStringList pages({"a.htm", "B.html", "c.HTM", "d.htmx"});
  // Index 4 is just past "d.htmx", the place that the listing's order gives "e.html5".
  if (HasShortAlias(folder.path() / "e.html5")) pages.insert(4, "e.html5");
  return pages;
}

// Each test that changes the current directory declares its guard after the temporary folder, so
// the guard is destroyed first. Keep that order: Windows does not remove a folder that is some
// process's current directory.
class FileWidgetsTest : public QObject {
  Q_OBJECT

 private slots:
  void fileListMasks_data() {
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QStringList>("rows");
    // The final "?" also stands for no character: "a.htm" matches as well as "B.html". "e.html5"
    // has two characters after ".htm" and does not match by its long name.
    QTest::newRow("pages") << "*.htm?" << QStringList({"a.htm", "B.html", "c.HTM", "d.htmx"});
    // "*.*" takes names without a dot too, hence "noext".
    QTest::newRow("everything")
        << "*.*"
        << QStringList({"a.htm", "B.html", "c.HTM", "d.htmx", "e.html5", "img.GIF", "img2.gif",
                        "noext"});
    // Both names match "*.gif" and "img*", so each comes once per pattern, and the two copies
    // stand together in the sorted result.
    QTest::newRow("overlapping patterns list a file twice")
        << "*.gif;img*" << QStringList({"img.GIF", "img.GIF", "img2.gif", "img2.gif"});
    QTest::newRow("empty mask") << "" << QStringList();
    QTest::newRow("empty patterns") << ";" << QStringList();
    QTest::newRow("blank is part of the pattern") << " *.gif" << QStringList();
    QTest::newRow("exact name") << "noext" << QStringList({"noext"});
  }

  void fileListMasks() {
    QFETCH(QString, mask);
    QFETCH(QStringList, rows);
    TempFolder folder;
    WriteFiles(folder);
    CurrentDirectoryGuard guard;
    std::filesystem::current_path(folder.path());
    FileListBox list(u"*.*", true, nullptr);
    // For the "*.*" row this equals the mask given to the constructor, so SetMask returns early
    // and the constructor's own listing is what gets compared.
    list.SetMask(ToText(mask));
    if (mask == "*.htm?") rows = PagesOf(folder);  // the row holds those without aliases
    QCOMPARE(Rows(list), rows);
    QCOMPARE(Q(list.Mask()), mask);
  }

  void fileListReadsOnlyWhenSomethingChanged() {
    TempFolder folder;
    WriteFiles(folder);
    CurrentDirectoryGuard guard;
    std::filesystem::current_path(folder.path());
    FileListBox list(u"*.htm?", true, nullptr);
    // Counted before "new.htm" is written; the later checks add to this number.
    const int pages = static_cast<int>(PagesOf(folder).size());
    QCOMPARE(list.Count(), pages);
    // The new file shows in the count only once the folder is read again, so an unchanged count
    // proves that the next two calls did not read.
    folder.Write("new.htm", "x");
    list.SetMask(u"*.htm?");  // the mask in force: no reading
    list.SetDirectory(folder.text());
    QCOMPARE(list.Count(), pages);
    // The same files match, but the text differs from the mask in force, so the list is read and
    // "new.htm" brings the count to pages + 1.
    list.SetMask(u"*.HTM?");  // letter case counts in the comparison
    QCOMPARE(list.Count(), pages + 1);
    folder.Write("newer.htm", "x");
    list.Update();
    QCOMPARE(list.Count(), pages + 2);
  }

  void fileListMovesAndMakesItsFolderCurrent() {
    TempFolder folder;
    WriteFiles(folder);
    folder.Write("sub/s.htm", "x");
    CurrentDirectoryGuard guard;
    std::filesystem::current_path(folder.path());
    FileListBox list(u"*.htm?", false, nullptr);
    // The trailing slash checks that Directory() returns the path read back from the system, not
    // the argument.
    list.SetDirectory(folder.Join("sub") + u"/");
    QCOMPARE(Q(list.Directory()), Q(folder.Join("sub")));  // the system's spelling
    QCOMPARE(Rows(list), QStringList({"s.htm"}));
    QCOMPARE(CurrentFolder(), Q(folder.Join("sub")));
    // Moves the process away without telling the list; Update has to make the list's own folder
    // current again.
    std::filesystem::current_path(folder.path());
    list.Update();
    QCOMPARE(CurrentFolder(), Q(folder.Join("sub")));
  }

  void fileListOfAVanishedFolderKeepsItsEntries() {
    TempFolder folder;
    folder.Write("sub/s.htm", "x");
    CurrentDirectoryGuard guard;
    std::filesystem::current_path(folder.path() / "sub");
    FileListBox list(u"*.*", true, nullptr);
    // Leaves "sub" before removing it, so that the failure comes from Update trying to enter the
    // folder again.
    std::filesystem::current_path(folder.path());
    std::filesystem::remove_all(folder.path() / "sub");
    try {
      list.Update();
      QFAIL("no failure");
    } catch (const PlatformError& failure) {
      QCOMPARE(Q(failure.message()), QString("I/O エラー 2"));
    }
    QCOMPARE(Rows(list), QStringList({"s.htm"}));
  }

  void directoryListShowsTheTreeDownToTheFolder() {
    TempFolder folder;
    folder.MakeFolder("one/two/zeta");
    folder.MakeFolder("one/two/Alpha");
    folder.MakeFolder("one/two/beta");
    // Neither ".git" nor "file.txt" appears in the expected paths: hidden folders and plain files
    // are left out.
    folder.MakeFolder("one/two/.git");
    folder.Write("one/two/file.txt", "x");
    CurrentDirectoryGuard guard;
    std::filesystem::current_path(folder.path() / "one/two");
    DirectoryListBox list(nullptr);

    const Text two = folder.Join("one/two");
    QCOMPARE(Q(list.Directory()), Q(two));
    QStringList paths;
    for (int i = 0; i < list.Count(); ++i) paths << Q(list.GetItemPath(i));
    // "/" and "/tmp/..." on POSIX, "C:\" and "C:\Users\..." on Windows.
    const Text separator(1, PathSeparator());
    const std::filesystem::path twoPath(Utf8FromText(two));
    const Text root = T(twoPath.root_path().string());
    QStringList expected{Q(root)};
    // The root loses its last character because the loop puts a separator before each part: "/"
    // becomes "" and then "/tmp", while "C:\" becomes "C:" and then "C:\Users".
    Text path = root.substr(0, root.size() - 1);
    for (const auto& part : twoPath.relative_path()) {
      path += separator + T(part.string());
      expected << Q(path);
    }
    // The folders were made in the order zeta, Alpha, beta, so this order comes from sorting.
    for (const char* sub : {"Alpha", "beta", "zeta"}) expected << Q(two + separator + T(sub));
    QCOMPARE(paths, expected);
    QCOMPARE(list.model()->index(0, 0).data().toString().toLower(), Q(root).toLower());
    // The three subfolders end the list, so the current folder is fourth from the end: with 7
    // entries it has index 3.
    QCOMPARE(list.model()->index(list.Count() - 4, 0).data().toString(), QString("two"));
    QCOMPARE(Q(list.GetItemPath(list.ItemIndex())), Q(two));
    QCOMPARE(Q(list.GetItemPath(list.Count())), QString());
    QCOMPARE(Q(list.GetItemPath(-1)), QString());
  }

  void directoryListAtTheRoot() {
    CurrentDirectoryGuard guard;
    // The root of the volume that holds the temporary folders ("/", "C:\"),
    // which has at least that folder below it.
    const std::filesystem::path root = std::filesystem::temp_directory_path().root_path();
    std::filesystem::current_path(root);
    DirectoryListBox list(nullptr);
    QCOMPARE(Q(list.Directory()), Q(T(root.string())));
    QCOMPARE(list.ItemIndex(), 0);
    QVERIFY(list.Count() > 1);
    const QString first = list.model()->index(1, 0).data().toString();
    // One separator after the root.
    QCOMPARE(Q(list.GetItemPath(1)), Q(T(root.string())) + first);
  }

  void directoryListMovesOnlyToAnotherFolder() {
    TempFolder folder;
    folder.MakeFolder("sub");
    CurrentDirectoryGuard guard;
    std::filesystem::current_path(folder.path());
    DirectoryListBox list(nullptr);
    QSignalSpy moves(&list, &DirectoryListBox::Change);
    list.OpenCurrent();  // the current folder's own entry
    QCOMPARE(moves.count(), 0);

    // "sub" is the only subfolder, so it is the last entry. It has no children, so after the move
    // the count is the same: with 5 entries, sub is 4 and the count stays 5.
    int sub = list.Count() - 1;
    list.setCurrentIndex(list.model()->index(sub, 0));
    list.OpenCurrent();
    QCOMPARE(moves.count(), 1);
    QCOMPARE(Q(list.Directory()), Q(folder.Join("sub")));
    QCOMPARE(CurrentFolder(), Q(folder.Join("sub")));
    QCOMPARE(list.Count(), sub + 1);  // "sub" is now the last, current entry
  }

  void directoryListStaysWhenTheFolderCannotBeEntered() {
    TempFolder folder;
    folder.MakeFolder("sub");
    CurrentDirectoryGuard guard;
    std::filesystem::current_path(folder.path());
    DirectoryListBox list(nullptr);
    QSignalSpy moves(&list, &DirectoryListBox::Change);
    // Removed after the list was filled, so the entry can still be chosen but no longer entered.
    std::filesystem::remove(folder.path() / "sub");
    list.setCurrentIndex(list.model()->index(list.Count() - 1, 0));
    QVERIFY_THROWS_EXCEPTION(PlatformError, list.OpenCurrent());
    QCOMPARE(moves.count(), 0);
    QCOMPARE(Q(list.Directory()), Q(folder.text()));
    QCOMPARE(CurrentFolder(), Q(folder.text()));
  }

  void driveSelectorShowsTheDrivesAndTheCurrentOne() {
    TempFolder folder;
    CurrentDirectoryGuard guard;
    std::filesystem::current_path(folder.path());
    DriveComboBox drives(nullptr);
    // A second reading, compared with the one the constructor made; it takes for granted that no
    // drive comes or goes in between.
    const auto listed = ListDrives();
    QCOMPARE(drives.count(), static_cast<int>(listed.size()));
    for (std::size_t i = 0; i < listed.size(); ++i) {
      QCOMPARE(drives.itemText(static_cast<int>(i)), Q(listed[i].displayText));
      QVERIFY(!drives.itemIcon(static_cast<int>(i)).isNull());
    }
    QCOMPARE(Q(drives.Drive()), Q(DriveRootOf(folder.text())));
    QSignalSpy changes(&drives, &DriveComboBox::Change);
    // Emitted by hand in place of a user's click. The index does not change, so a selector that
    // listened for index changes would miss it.
    emit drives.activated(drives.currentIndex());  // the same drive again
    QCOMPARE(changes.count(), 1);
  }
};

// A namespace-scope object: its constructor runs at program start, with no call from elsewhere.
RegisterWindowTest<FileWidgetsTest> registered;

}  // namespace
}  // namespace hlc::testing

#include "file_widgets_test.moc"
