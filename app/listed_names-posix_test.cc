// A name that a folder listing gives means exactly its own file: a "\" in it
// is no separator and ".." in it climbs nowhere, and a name that is not
// UTF-8 is opened, entered and trashed by its own bytes. Through the window,
// the real trash, the file URL the desktop would get, and the site report's
// table.
#include <filesystem>
#include <string>
#include <string_view>

#include <QUrl>

#include "app/answering_prompts.h"
#include "app/desktop_url.h"
#include "app/site_report_csv.h"
#include "app/window_tests.h"
#include "platform/file_system.h"
#include "platform/posix_names.h"
#include "platform/trash_test_support.h"
#include "site_check/site_check.h"

namespace hlc::testing {
namespace {

namespace fs = std::filesystem;

// The text a listing gives for a name of these bytes.
Text Listed(std::string_view bytes) { return posix::TextFromNative(bytes); }

// On POSIX native() is the path's own byte string with no conversion, so names that are not UTF-8
// compare exactly.
std::string Bytes(const fs::path& path) { return path.native(); }

// The bytes of the file that the desktop is asked to open for a shell call.
std::string OpenedBytes(const ShellCall& call) {
  const QUrl url = DesktopUrlFor(ToText(call.verb), ToText(call.file), CurrentDirectory());
  // The encoded form keeps a byte that is not UTF-8 as its escape, 0x82 as %82; a URL decoded to a
  // QString could not hold it as itself.
  const QByteArray encoded = url.toEncoded();
  // The odd URL comes back as the result, so the caller's comparison fails and prints it.
  if (!encoded.startsWith("file://")) return "(not a file URL: " + encoded.toStdString() + ")";
  return QByteArray::fromPercentEncoding(encoded.mid(7)).toStdString();
}

// Compares the stored Text, not the shown one, and gives the first match; -1 when no entry is
// equal.
int RowOf(const ListBox& list, const Text& item) {
  for (int i = 0; i < list.Count(); ++i) {
    if (list.Item(i) == item) return i;
  }
  return -1;
}

// Matches by full path, since a row shows only the folder's own name, which folders at other
// depths may share.
int RowOf(const DirectoryListBox& list, const Text& path) {
  for (int i = 0; i < list.Count(); ++i) {
    if (list.GetItemPath(i) == path) return i;
  }
  return -1;
}

// What the list shows, row by row.
QStringList ShownRows(const QListView& list) {
  // Goes through the model's display role instead of Items(), so a test can check the stored Text
  // and what the user sees separately.
  QStringList rows;
  for (int i = 0; i < list.model()->rowCount(); ++i) {
    rows << list.model()->index(i, 0).data(Qt::DisplayRole).toString();
  }
  return rows;
}

// Qt Test runs each private slot as a test case, and each builds its own temporary folder. The
// window cases on backslashes also plant a decoy where a reading of "\" as a separator would lead,
// so a wrong reading hits a real file and shows.
class ListedNamesPosixTest : public QObject {
  Q_OBJECT

 private slots:
  void backslashNamesAreTrashedExactly() {
    TempFolder root;
    root.Write("victim.txt", "beside the folder");
    root.Write("site/index.htm", "<img src=\"images\\logo.gif\">");
    root.Write("site/images/logo.gif", "the linked logo");
    root.Write("site/images\\logo.gif", "a flat file");
    // With "\" as a separator this would be site/x/../../victim.txt, which is the victim.txt
    // beside the site folder.
    root.Write("site/x\\..\\..\\victim.txt", "another flat file");
    // The trash outlives a test case, so it is emptied first; the exact counts below depend on
    // that.
    EmptyTrash(HomeTrash());
    const fs::path site = root.path() / "site";
    AnsweringPrompts prompts;
    CountingBin bin(prompts);
    WindowOnFolder window(site, &bin);
    TForm1& form = *window.form;

    QTest::mouseClick(form.BitBtn5, Qt::LeftButton);
    QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
    // The link's "\" is a separator: it names images/logo.gif, which exists,
    // and leaves the flat file of that spelling unreferenced.
    QCOMPARE(Rows(*form.ListBox1), QStringList({"images\\logo.gif"}));
    QCOMPARE(form.ListBox3->Items(),
             std::vector<Text>({Listed("images\\logo.gif"), Listed("x\\..\\..\\victim.txt")}));
    QCOMPARE(ShownRows(*form.ListBox3), QStringList({"images\\logo.gif", "x\\..\\..\\victim.txt"}));

    // Nothing is selected by hand: the search for unreferenced files leaves the rows of ListBox3
    // selected, so both go.
    QTest::mouseClick(form.SpeedButton1, Qt::LeftButton);

    QVERIFY(window.errors.messages.isEmpty());
    QCOMPARE(prompts.questions, std::vector<Text>({u"これらの 2 個の項目をごみ箱に移動しますか?"}));
    QVERIFY(prompts.reports.empty());
    for (const char* name : {"images\\logo.gif", "x\\..\\..\\victim.txt"}) {
      QVERIFY2(!fs::exists(site / name), name);
      // Looked up by the original path, so the trash must have recorded the name with its
      // backslashes.
      QCOMPARE(TrashedAs(HomeTrash(), site / name).size(), std::size_t{1});
    }
    // Two in all: nothing was trashed beyond the two flat files.
    QCOMPARE(ListTrash(HomeTrash()).size(), std::size_t{2});
    // Both files that a separator reading would have reached are still there with their contents.
    QCOMPARE(ReadBytes(site / "images/logo.gif"), std::string("the linked logo"));
    QCOMPARE(ReadBytes(root.path() / "victim.txt"), std::string("beside the folder"));
    QCOMPARE(Rows(*form.FileListBox3), QStringList({"index.htm"}));
  }

  void listedNamesOpenTheirOwnFile() {
    TempFolder root;
    root.Write("victim.txt", "beside the folder");
    root.Write("site/a\\b.htm", "<img src=\"gone.gif\">");
    root.Write("site/a/b.htm", "x");
    root.Write("site/x\\..\\..\\victim.txt", "x");
    root.Write("site/\x82\xA0.gif", "x");  // "あ" in Shift_JIS
    const fs::path site = root.path() / "site";
    WindowOnFolder window(site);
    TForm1& form = *window.form;
    QTest::mouseClick(form.BitBtn5, Qt::LeftButton);
    QTest::mouseClick(form.BitBtn1, Qt::LeftButton);

    // The same name is tried from several lists, as each list has to hand on the exact name by
    // itself.
    struct Case {
      ListBox* list;
      const char* name;
    } cases[] = {
        {form.FileListBox1, "a\\b.htm"},
        {form.FileListBox3, "a\\b.htm"},
        {form.FileListBox3, "x\\..\\..\\victim.txt"},
        {form.FileListBox3, "\x82\xA0.gif"},
        {form.ListBox3, "x\\..\\..\\victim.txt"},
        {form.ListBox3, "\x82\xA0.gif"},
        {form.ListBox4, "a\\b.htm"},  // the page that names the missing gone.gif
    };
    for (const Case& c : cases) {
      // Emptied for each case, so that the one call counted below comes from this double-click.
      window.shell.calls.clear();
      const int row = RowOf(*c.list, Listed(c.name));
      QVERIFY2(row >= 0, c.name);
      DoubleClickRow(c.list, row);
      QCOMPARE(window.shell.calls.size(), std::size_t{1});
      // Compared as bytes, so a/b.htm opened in place of a\b.htm, or a replaced 0x82, fails here.
      QCOMPARE(OpenedBytes(window.shell.calls[0]), Bytes(site / c.name));
    }
    QVERIFY(window.errors.messages.isEmpty());
  }

  void pageWithABackslashIsReadCheckedAndSearched() {
    TempFolder site;
    site.Write("a\\b.htm", "<img src=\"x.gif\"> needle");
    site.Write("a/b.htm", "<img src=\"wrong.gif\">");  // where a separator would lead
    site.Write("x.gif", "x");
    WindowOnFolder window(site);
    TForm1& form = *window.form;
    // Only the flat page is listed; a/b.htm lies in a sub-folder.
    QCOMPARE(form.FileListBox1->Items(), std::vector<Text>({Listed("a\\b.htm")}));
    QCOMPARE(ShownRows(*form.FileListBox1), QStringList({"a\\b.htm"}));

    QTest::mouseClick(form.BitBtn5, Qt::LeftButton);
    QVERIFY(window.notice.events.isEmpty());
    QCOMPARE(Rows(*form.ListBox9), QStringList({"UTF以外"}));
    // The link tells which file was read: a/b.htm would have given wrong.gif.
    QCOMPARE(Rows(*form.ListBox1), QStringList({"x.gif"}));
    // x.gif exists beside the page, so no link target is missing.
    QCOMPARE(form.ListBox2->Count(), 0);

    form.Edit2->setText("needle");
    QTest::mouseClick(form.BitBtn7, Qt::LeftButton);
    QCOMPARE(form.ListBox8->Items(), std::vector<Text>({Listed("a\\b.htm"), u"---end---"}));
    QVERIFY(window.errors.messages.isEmpty());
  }

  void folderWithABackslashIsEntered() {
    TempFolder site;
    site.Write("d\\e/inner.htm", "x");
    site.Write("d/e/wrong.htm", "x");
    WindowOnFolder window(site);
    TForm1& form = *window.form;
    // The "/" is the real separator; only the folder's own name goes through Listed, which keeps
    // its "\" part of the name.
    const Text folder = site.text() + u"/" + Listed("d\\e");
    const int row = RowOf(*form.DirectoryListBox1, folder);
    QVERIFY(row >= 0);
    QCOMPARE(ShownRows(*form.DirectoryListBox1).at(row), QString("d\\e"));

    DoubleClickRow(form.DirectoryListBox1, row);

    QVERIFY(window.errors.messages.isEmpty());
    QCOMPARE(form.TargetFolder, folder);
    QCOMPARE(CurrentDirectory(), folder);
    // Asks the system itself, apart from the program's own idea of the folder; d/e would show
    // here.
    QCOMPARE(fs::current_path(), site.path() / "d\\e");
    QCOMPARE(Rows(*form.FileListBox1), QStringList({"inner.htm"}));
  }

  void shiftJisNamesAreOpenedEnteredAndTrashed() {
    // "あ" and "あい" in Shift_JIS: not UTF-8.
    const std::string file = "\x82\xA0.gif";
    // The folder's name starts with the same two bytes as the file's, so a name cut short or
    // altered would not match.
    const std::string folder = "\x82\xA0\x82\xA2";
    TempFolder site;
    site.Write(file, "picture");
    site.Write(folder + "/p.htm", "page");
    site.Write(folder + "/q.gif", "in the folder");
    EmptyTrash(HomeTrash());
    AnsweringPrompts prompts;
    CountingBin bin(prompts);
    WindowOnFolder window(site, &bin);
    TForm1& form = *window.form;

    QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
    QCOMPARE(form.ListBox3->Items(), std::vector<Text>({Listed(file)}));
    DoubleClickRow(form.ListBox3, 0);
    QCOMPARE(window.shell.calls.size(), std::size_t{1});
    QCOMPARE(OpenedBytes(window.shell.calls[0]), Bytes(site.path() / file));

    // The double-click above acts on the selection too, so it is set afresh before trashing.
    form.ListBox3->SelectAll();
    QTest::mouseClick(form.SpeedButton1, Qt::LeftButton);
    QVERIFY(prompts.reports.empty());
    QVERIFY(!fs::exists(site.path() / file));
    QCOMPARE(WhyLost(site.path() / file, "picture"), std::string());

    const Text entered = site.text() + u"/" + Listed(folder);
    DoubleClickRow(form.DirectoryListBox1, RowOf(*form.DirectoryListBox1, entered));
    QVERIFY(window.errors.messages.isEmpty());
    QCOMPARE(form.TargetFolder, entered);
    QCOMPARE(fs::current_path(), site.path() / folder);
    QCOMPARE(Rows(*form.FileListBox1), QStringList({"p.htm"}));
    // The call for the picture is still recorded; without this, calls[0] would be that one.
    window.shell.calls.clear();
    form.BitBtn6->click();
    QCOMPARE(OpenedBytes(window.shell.calls[0]), Bytes(site.path() / folder));
  }

  // The site report's CSV names each file as the report shows it: a "\"
  // byte of a page, a file or a folder as "\".
  void siteCsvNamesABackslashAsItIs() {
    TempFolder site;
    site.Write("c\\d.htm", "<img src=\"gone.gif\">");
    site.Write("a\\b.gif", "x");
    site.Write("e\\f/g.gif", "x");
    SiteOptions options;
    options.top = site.text();
    const SiteReport report = CheckSite(options);
    // One size for each unreferenced file, in step with the report; the 1 ends their rows below.
    const std::vector<long long> sizes(report.unreferencedFiles.size(), 1);
    // Drops the three bytes ahead of the heading row, and the empty part after the last line end.
    const QStringList rows = QString::fromStdString(SiteReportCsv(report, sizes).substr(3))
                                 .split("\r\n", Qt::SkipEmptyParts);
    // In e\f/g.gif the "\" belongs to the folder's name and the "/" separates. c\d.htm comes
    // twice: as the page with the missing link, and as a page that nothing links to.
    QCOMPARE(rows, QStringList({"一覧,パス,ページ,行,詳しく",
                                "見つからないリンク先,gone.gif,c\\d.htm,1,",
                                "使われていないファイル,a\\b.gif,,,1",
                                "使われていないファイル,e\\f/g.gif,,,1",
                                "どこからもリンクされていないページ,c\\d.htm,,,"}));
  }
};

// An object at namespace scope, so its constructor runs at program start and no other code has to
// name the class.
RegisterWindowTest<ListedNamesPosixTest> registered;

}  // namespace
}  // namespace hlc::testing

#include "listed_names-posix_test.moc"
