// The look before ④ in the real window, in a folder of a site whose pages
// are elsewhere: ② and ③ in the folder the user is in, ④ with what ③
// selected, the question answered by the test, the files checked on disk
// (and, on Linux, in a trash of the test's own).
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <QGuiApplication>

#include "app/answering_prompts.h"
#include "app/busy_step.h"
#include "app/site_guard.h"
#include "app/window_tests.h"
#include "test_support/special_files.h"
#ifndef _WIN32
#include "platform/trash_test_support.h"
#endif

namespace hlc::testing {
namespace {

namespace fs = std::filesystem;

#ifndef _WIN32
// A trash of the tests' own, set up before main() starts Qt, and with it
// GLib, which keeps the first home it sees.
const bool kOwnTrash = (SetUpTrashTestEnvironment(), true);
#endif

using Files = std::vector<std::pair<std::string, std::string>>;

constexpr char16_t kUsed[] =
    u"選択したファイルのうち次のものは、ページからリンクされています。\n\n";
constexpr char16_t kAsk[] = u"\nそれでもごみ箱に移動しますか?";

struct Layout {
  const char* name;
  Files files;  // under the temporary folder, "/" between levels
  std::string in;
  QStringList listed;  // what ③ lists there
  Text question;
};

const std::vector<Layout>& Layouts() {
  static const std::vector<Layout> layouts = {
      {"pictures beside the top page",
       {{"site/index.html", "<p>top</p>\n<img src=\"img/logo.gif\">\n"},
        {"site/img/logo.gif", "GIF logo"},
        {"site/img/photo.jpg", "JPG photo"}},
       "site/img",
       {"logo.gif", "photo.jpg"},
       Text(kUsed) + u"img/logo.gif  (index.html 2 行目)\n" + kAsk},
      {"no page at the top, one in a section",
       {{"site/about/index.html", "<img src=\"../img/logo.gif\">\n"},
        {"site/img/logo.gif", "GIF logo"},
        {"site/img/photo.jpg", "JPG photo"}},
       "site/img",
       {"logo.gif", "photo.jpg"},
       Text(kUsed) + u"img/logo.gif  (about/index.html 1 行目)\n" + kAsk},
      {"a section deep down",
       {{"site/event/2015/june/index.html",
         "<img src=\"resource/x.jpg\">\n<img src=\"../../../img/y.gif\">\n"},
        {"site/index.html", "<p>top</p>\n\n<a href=\"event/2015/june/resource/z.jpg\">z</a>\n"},
        {"site/event/2015/june/resource/w.jpg", "JPG w"},
        {"site/event/2015/june/resource/x.jpg", "JPG x"},
        {"site/event/2015/june/resource/z.jpg", "JPG z"},
        {"site/img/y.gif", "GIF y"}},
       "site/event/2015/june/resource",
       {"w.jpg", "x.jpg", "z.jpg"},
       Text(kUsed) + u"event/2015/june/resource/z.jpg  (index.html 3 行目)\n"
                     u"event/2015/june/resource/x.jpg  (event/2015/june/index.html 1 行目)\n" +
           kAsk},
      {"a link from the server's root",
       {{"site/index.html", "<img src=\"/img/logo.gif\">\n"},
        {"site/img/logo.gif", "GIF logo"},
        {"site/img/photo.jpg", "JPG photo"}},
       "site/img",
       {"logo.gif", "photo.jpg"},
       Text(kUsed) + u"img/logo.gif  (index.html 1 行目)\n" + kAsk},
      {"a site served below the server's root",
       {{"site/index.html", "<img src=\"/shop/img/logo.gif\">\n"},
        {"site/img/logo.gif", "GIF logo"},
        {"site/img/photo.jpg", "JPG photo"}},
       "site/img",
       {"logo.gif", "photo.jpg"},
       Text(kUsed) + u"img/logo.gif  (index.html 1 行目)\n" + kAsk},
  };
  return layouts;
}

#ifdef _WIN32
// The shell's delete cannot run unattended here: the requests are kept and
// nothing moves.
class RecordingBin : public RecycleBin {
 public:
  explicit RecordingBin(TrashPrompts&) {}
  void DeleteFiles(const Text& pathList) override { requests.push_back(pathList); }
  std::vector<Text> requests;
};
using TestBin = RecordingBin;
#else
using TestBin = CountingBin;
#endif

// The window in `in` of a site made of `files`, after ② and ③.
struct World {
  World(const Files& files, const std::string& in) : in(in) {
    for (const auto& [name, bytes] : files) root.Write(name, bytes);
#ifndef _WIN32
    EmptyTrash(HomeTrash());
#endif
    folder = root.path() / in;
    window = std::make_unique<WindowOnFolder>(folder, &bin);
    QTest::mouseClick(window->form->BitBtn5, Qt::LeftButton);
    QTest::mouseClick(window->form->BitBtn1, Qt::LeftButton);
  }
  TForm1& form() { return *window->form; }
  bool InPlace(const QString& name) { return fs::exists(folder / name.toStdString()); }
  Text PathOf(const QString& name) { return root.Join(in + "/" + name.toStdString()); }
  // Whether ④ sent exactly `names` to the bin, and (on Linux) they are
  // there and no longer in place.
  void ExpectMoved(const QStringList& names) {
    QCOMPARE(bin.requests.size(), std::size_t{1});
    Text request;
    for (const QString& name : names) request += PathOf(name) + Text(u"\0", 1);
    request += Text(u"\0", 1);
    QCOMPARE(Q(bin.requests[0]), Q(request));
#ifndef _WIN32
    for (const QString& name : names) {
      QVERIFY2(!InPlace(name), qPrintable(name));
      QCOMPARE(TrashedAs(HomeTrash(), folder / name.toStdString()).size(), std::size_t{1});
    }
#endif
  }

  TempFolder root;
  std::string in;
  fs::path folder;
  AnsweringPrompts prompts;
  TestBin bin{prompts};
  std::unique_ptr<WindowOnFolder> window;
};

// A smaller bound for one test.
class PageLimitForTest {
 public:
  explicit PageLimitForTest(std::size_t limit) : saved_(GuardPageLimit()) {
    SetGuardPageLimit(limit);
  }
  ~PageLimitForTest() { SetGuardPageLimit(saved_); }

 private:
  std::size_t saved_;
};

class SiteGuardTest : public QObject {
  Q_OBJECT

 private slots:
  void noKeepsEverythingAndYesMovesIt_data() {
    QTest::addColumn<int>("layout");
    for (std::size_t i = 0; i < Layouts().size(); ++i) {
      QTest::newRow(Layouts()[i].name) << static_cast<int>(i);
    }
  }
  void noKeepsEverythingAndYesMovesIt() {
    QFETCH(int, layout);
    const Layout& l = Layouts()[static_cast<std::size_t>(layout)];
    World w(l.files, l.in);
    QCOMPARE(Rows(*w.form().ListBox3), l.listed);
    QCOMPARE(SelectedRows(*w.form().ListBox3), AllRows(*w.form().ListBox3));

    QTest::mouseClick(w.form().SpeedButton1, Qt::LeftButton);  // the default: No
    QCOMPARE(w.window->usedFiles.questions.size(), std::size_t{1});
    QCOMPARE(Q(w.window->usedFiles.questions[0]), Q(l.question));
    QVERIFY(w.bin.requests.empty());
    for (const QString& name : l.listed) QVERIFY2(w.InPlace(name), qPrintable(name));

    w.window->usedFiles.answer = true;
    QTest::mouseClick(w.form().SpeedButton1, Qt::LeftButton);
    QCOMPARE(w.window->usedFiles.questions.size(), std::size_t{2});
    w.ExpectMoved(l.listed);
    QVERIFY(w.window->errors.messages.isEmpty());
  }

  // Another folder's file of the same name is no use of this one.
  void anUnusedFileGoesWithoutAQuestion() {
    World w({{"site/index.html", "<img src=\"img/logo.gif\">\n<img src=\"other/photo.jpg\">\n"},
             {"site/img/logo.gif", "GIF logo"},
             {"site/img/photo.jpg", "JPG photo"},
             {"site/other/photo.jpg", "JPG other"}},
            "site/img");
    QCOMPARE(Rows(*w.form().ListBox3), QStringList({"logo.gif", "photo.jpg"}));
    ClickRow(w.form().ListBox3, 0, Qt::ControlModifier);  // keep logo.gif
    QTest::mouseClick(w.form().SpeedButton1, Qt::LeftButton);
    QVERIFY(w.window->usedFiles.questions.empty());
    w.ExpectMoved({"photo.jpg"});
    QVERIFY(w.InPlace("logo.gif"));
  }

  // A stray page above the site makes the top too high for "/": a folder
  // of the site above the page is taken for the server's root as well,
  // whether the site keeps a page of its own there or only in its sections.
  void aRootLinkUnderAStrayPageIsStillSeen_data() {
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("link");
    QTest::newRow("a page at the site's top") << "site/index.html" << "/img/logo.gif";
    QTest::newRow("pages only in a section") << "site/about/index.html" << "/img/logo.gif";
    QTest::newRow("written with \\") << "site/about/index.html" << "\\img\\logo.gif";
  }
  void aRootLinkUnderAStrayPageIsStillSeen() {
    QFETCH(QString, page);
    QFETCH(QString, link);
    World w({{"saved.html", "<p>a page saved from elsewhere</p>\n"},
             {page.toStdString(), "<img src=\"" + link.toStdString() + "\">\n"},
             {"other/index.html", "<img src=\"/img/photo.jpg\">\n"},
             {"site/img/logo.gif", "GIF logo"},
             {"site/img/photo.jpg", "JPG photo"}},
            "site/img");
    ClickRow(w.form().ListBox3, 1, Qt::ControlModifier);  // photo.jpg stays
    QTest::mouseClick(w.form().SpeedButton1, Qt::LeftButton);
    QCOMPARE(w.window->usedFiles.questions.size(), std::size_t{1});
    QCOMPARE(Q(w.window->usedFiles.questions[0]),
             Q(kUsed + Text(u"site/img/logo.gif  (") + ToText(page) + u" 1 行目)\n" + kAsk));
    QVERIFY(w.bin.requests.empty());
    QVERIFY(w.InPlace("logo.gif"));
  }

  // Another site's "/" beside this one names none of this site's files.
  void aRootLinkOfASiteBesideIsNoUse() {
    World w({{"saved.html", "<p>a page saved from elsewhere</p>\n"},
             {"site/index.html", "<p>top</p>\n"},
             {"other/index.html", "<img src=\"/img/photo.jpg\">\n"},
             {"site/img/photo.jpg", "JPG photo"}},
            "site/img");
    QTest::mouseClick(w.form().SpeedButton1, Qt::LeftButton);
    QVERIFY(w.window->usedFiles.questions.empty());
    w.ExpectMoved({"photo.jpg"});
  }

  // Past the bound the question comes even with no use found, and says
  // how far the reading went.
  void aSiteLargerThanTheBoundIsAskedAbout() {
    PageLimitForTest limit(3);
    Files files = {{"site/img/a.gif", "GIF a"}, {"site/img/b.gif", "GIF b"}};
    for (const char* page : {"index.html", "p1.html", "p2.html", "p3.html", "p4.html"}) {
      files.push_back({std::string("site/") + page, "<p>no pictures</p>\n"});
    }
    World w(files, "site/img");
    QCOMPARE(Rows(*w.form().ListBox3), QStringList({"a.gif", "b.gif"}));
    QTest::mouseClick(w.form().SpeedButton1, Qt::LeftButton);
    const Text top = w.root.Join("site");
    QCOMPARE(Q(w.window->usedFiles.questions.at(0)),
             Q(u"サイト「" + top +
               u"」はページが多いため、そのうち 3 ページだけを読みました。"
               u"残りのページは読んでいないため、選択したファイルがそこからリンクされていても、"
               u"ここには挙がりません。\n" +
               kAsk));
    QVERIFY(w.bin.requests.empty());
    QVERIFY(w.InPlace("a.gif"));
    QVERIFY(w.InPlace("b.gif"));

    w.window->usedFiles.answer = true;
    QTest::mouseClick(w.form().SpeedButton1, Qt::LeftButton);
    w.ExpectMoved({"a.gif", "b.gif"});
  }

  // Within the bound nothing is said about it.
  void aSiteWithinTheBoundIsNotAskedAbout() {
    PageLimitForTest limit(3);
    World w({{"site/index.html", ""}, {"site/p1.html", ""}, {"site/p2.html", ""},
             {"site/img/a.gif", "GIF a"}},
            "site/img");
    QTest::mouseClick(w.form().SpeedButton1, Qt::LeftButton);
    QVERIFY(w.window->usedFiles.questions.empty());
    w.ExpectMoved({"a.gif"});
  }

  // A page of another folder that cannot be read is named under the top.
  void aPageNotReadElsewhereInTheSiteIsNamed() {
    World w({{"site/index.html", "<p>top</p>\n"},
             {"site/about/lost.htm", ""},
             {"site/img/a.gif", "GIF a"}},
            "site/img");
    UnopenableFile lost(w.root.path() / "site" / "about" / "lost.htm");
    QTest::mouseClick(w.form().SpeedButton1, Qt::LeftButton);
    QCOMPARE(w.window->usedFiles.questions.size(), std::size_t{1});
    QCOMPARE(Q(w.window->usedFiles.questions[0]),
             Q(Text(u"次のページ・スタイルシートは読めなかったため、その中のリンクは調べていません。"
                    u"選択したファイルがそこからリンクされていても、ここには挙がりません: "
                    u"about/lost.htm\n") +
               kAsk));
    QVERIFY(w.bin.requests.empty());
    QVERIFY(w.InPlace("a.gif"));
  }

  // Files named under a known top, from any of its folders.
  void filesUnderATopAreLookedForInTheWholeSite() {
    TempFolder root;
    root.Write("site/index.html", "<img src=\"img/logo.gif\">\n");
    root.Write("site/about/index.html", "<a href=\"../docs/a.pdf\">a</a>\n");
    QWidget window;
    // The box comes after the reading, with the usual cursor and input.
    struct Question : AnsweringUsedFiles {
      bool MoveAnyway(const Text& text) override {
        inStep = inStep || BusyStep::Current() != nullptr ||
                 QGuiApplication::overrideCursor() != nullptr;
        return AnsweringUsedFiles::MoveAnyway(text);
      }
      bool inStep = false;
    } question;
    QVERIFY(MaySendTopFiles(&window, root.Join("site"), {u"img/photo.jpg", u"docs/b.pdf"},
                            question));
    QVERIFY(question.questions.empty());
    QVERIFY(!MaySendTopFiles(&window, root.Join("site"), {u"docs/a.pdf", u"img/logo.gif"},
                             question));
    QCOMPARE(question.questions.size(), std::size_t{1});
    QCOMPARE(Q(question.questions[0]), Q(kUsed + Text(u"img/logo.gif  (index.html 1 行目)\n"
                                                      u"docs/a.pdf  (about/index.html 1 行目)\n") +
                                         kAsk));
    QVERIFY(!question.inStep);
  }

  // A top given below the site's own: the pages above it are read too.
  void aTopGivenTooLowStillSeesThePagesAbove() {
    TempFolder root;
    root.Write("site/index.html", "<img src=\"img/logo.gif\">\n");
    root.Write("site/img/logo.gif", "GIF");
    AnsweringUsedFiles question;
    QWidget window;
    QVERIFY(!MaySendTopFiles(&window, root.Join("site/img"), {u"logo.gif"}, question));
    QCOMPARE(question.questions.size(), std::size_t{1});
    QCOMPARE(Q(question.questions[0]),
             Q(kUsed + Text(u"img/logo.gif  (index.html 1 行目)\n") + kAsk));
  }

  // A site served under a path of the server: a link by that path is a use,
  // from the top given and from one found above it.
  void aLinkByTheSitesServerPathIsAUse_data() {
    QTest::addColumn<QString>("top");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("shown");
    QTest::newRow("the top given") << "site" << "img/logo.gif" << "img/logo.gif  (index.html 1 行目)";
    QTest::newRow("below a page above it") << "site/sub" << "img/a.gif"
                                            << "sub/img/a.gif  (sub/page.html 1 行目)";
  }
  void aLinkByTheSitesServerPathIsAUse() {
    QFETCH(QString, top);
    QFETCH(QString, file);
    QFETCH(QString, shown);
    TempFolder root;
    root.Write("site/index.html", "<img src=\"/~user/img/logo.gif\">\n");
    root.Write("site/img/logo.gif", "GIF");
    root.Write("site/sub/page.html", "<img src=\"/~user/img/a.gif\">\n");
    root.Write("site/sub/img/a.gif", "GIF");
    AnsweringUsedFiles question;
    QWidget window;
    QVERIFY(!MaySendTopFiles(&window, root.Join(top.toStdString()), {ToText(file)}, question,
                             u"/~user/"));
    QCOMPARE(question.questions.size(), std::size_t{1});
    QCOMPARE(Q(question.questions[0]), Q(kUsed + ToText(shown) + u"\n" + kAsk));
  }

  // From the main window, in a folder whose pages are two levels down in a
  // side folder of the site.
  void pagesTwoLevelsDownInASideFolderAreRead() {
    World w({{"site/pages/ja/index.html", "<img src=\"../../images/2020/x.gif\">\n"},
             {"site/images/2020/x.gif", "GIF x"}},
            "site/images/2020");
    QTest::mouseClick(w.form().SpeedButton1, Qt::LeftButton);
    QCOMPARE(w.window->usedFiles.questions.size(), std::size_t{1});
    QVERIFY2(w.window->usedFiles.questions[0].find(u"pages/ja/index.html 1 行目") != Text::npos,
             qPrintable(Q(w.window->usedFiles.questions[0])));
    QVERIFY(w.bin.requests.empty());
    QVERIFY(w.InPlace("x.gif"));
  }

  // The pages in a hidden folder of the site are read as the others are: a
  // use there is named, top-relative; No keeps the files, Yes moves them.
  void aPageInAHiddenFolderIsReadAndNamed() {
    World w({{"site/index.html", "<p>top</p>\n"},
             {"site/.drafts/new.html", "<img src=\"../img/a.gif\">\n"},
             {"site/.old/index.html", "<p>old</p>\n\n<img src=\"../img/b.gif\">\n"},
             {"site/img/a.gif", "GIF a"},
             {"site/img/b.gif", "GIF b"},
             {"site/img/c.gif", "GIF c"}},
            "site/img");
    HideFile(w.root.path() / "site/.drafts");
    HideFile(w.root.path() / "site/.old");
    QCOMPARE(SelectedRows(*w.form().ListBox3), QList<int>({0, 1, 2}));
    QTest::mouseClick(w.form().SpeedButton1, Qt::LeftButton);  // the default: No
    QCOMPARE(w.window->usedFiles.questions.size(), std::size_t{1});
    QCOMPARE(Q(w.window->usedFiles.questions[0]),
             Q(kUsed + Text(u"img/a.gif  (.drafts/new.html 1 行目)\n"
                            u"img/b.gif  (.old/index.html 3 行目)\n") +
               kAsk));
    QVERIFY(w.bin.requests.empty());
    for (const char* name : {"a.gif", "b.gif", "c.gif"}) QVERIFY2(w.InPlace(name), name);

    w.window->usedFiles.answer = true;
    QTest::mouseClick(w.form().SpeedButton1, Qt::LeftButton);
    QCOMPARE(w.window->usedFiles.questions.size(), std::size_t{2});
    w.ExpectMoved({"a.gif", "b.gif", "c.gif"});
    QVERIFY(w.window->errors.messages.isEmpty());
  }

  // A hidden page is a page all the same, which a browser opens and a
  // server serves: its uses are named, in the site and in the folder itself.
  void aHiddenPageIsReadAndNamed() {
    World w({{"site/index.html", "<p>top</p>\n"},
             {"site/.draft.html", "<img src=\"img/a.gif\">\n"},
             {"site/img/.list.html", "<p>list</p>\n<img src=\"b.gif\">\n"},
             {"site/img/a.gif", "GIF a"},
             {"site/img/b.gif", "GIF b"},
             {"site/img/c.gif", "GIF c"}},
            "site/img");
    HideFile(w.root.path() / "site/.draft.html");
    HideFile(w.root.path() / "site/img/.list.html");
    QCOMPARE(SelectedRows(*w.form().ListBox3), QList<int>({0, 1, 2}));
    QTest::mouseClick(w.form().SpeedButton1, Qt::LeftButton);
    QCOMPARE(w.window->usedFiles.questions.size(), std::size_t{1});
    QCOMPARE(Q(w.window->usedFiles.questions[0]),
             Q(kUsed + Text(u"img/a.gif  (.draft.html 1 行目)\n"
                            u"img/b.gif  (img/.list.html 2 行目)\n") +
               kAsk));
    QVERIFY(w.bin.requests.empty());
    for (const char* name : {"a.gif", "b.gif", "c.gif"}) QVERIFY2(w.InPlace(name), name);
  }

  // In a folder inside a hidden one, the site is still the one above it:
  // its top page's use of a file there is found.
  void filesInsideAHiddenFolderAreLookedForAboveIt() {
    World w({{"site/index.html", "<p>top</p>\n<img src=\".assets/img/logo.gif\">\n"},
             {"site/.assets/img/logo.gif", "GIF logo"}},
            "site/.assets/img");
    HideFile(w.root.path() / "site/.assets");
    QCOMPARE(SelectedRows(*w.form().ListBox3), QList<int>({0}));
    QTest::mouseClick(w.form().SpeedButton1, Qt::LeftButton);
    QCOMPARE(w.window->usedFiles.questions.size(), std::size_t{1});
    QCOMPARE(Q(w.window->usedFiles.questions[0]),
             Q(kUsed + Text(u".assets/img/logo.gif  (index.html 2 行目)\n") + kAsk));
    QVERIFY(w.bin.requests.empty());
    QVERIFY(w.InPlace("logo.gif"));
  }

  // A hidden folder that holds no page, as a site kept in git has one,
  // brings no question: a file no page uses goes at once.
  void aGitFolderWithoutPagesBringsNoQuestion() {
    World w({{"site/index.html", "<img src=\"img/logo.gif\">\n"},
             {"site/.git/HEAD", "ref: refs/heads/main\n"},
             {"site/.git/config", "[core]\n"},
             {"site/.git/objects/ab/cdef0123", "blob"},
             {"site/.git/refs/heads/main", "0123\n"},
             {"site/img/logo.gif", "GIF logo"},
             {"site/img/photo.jpg", "JPG photo"}},
            "site/img");
    HideFile(w.root.path() / "site/.git");
    ClickRow(w.form().ListBox3, 0, Qt::ControlModifier);  // keep logo.gif
    QCOMPARE(SelectedRows(*w.form().ListBox3), QList<int>({1}));
    QTest::mouseClick(w.form().SpeedButton1, Qt::LeftButton);
    QVERIFY(w.window->usedFiles.questions.empty());
    w.ExpectMoved({"photo.jpg"});
    QVERIFY(w.InPlace("logo.gif"));
  }

  // Under a known top too, a page in a hidden folder is read.
  void filesUnderATopAreLookedForInHiddenFoldersToo() {
    TempFolder root;
    root.Write("site/index.html", "<p>top</p>\n");
    root.Write("site/.old/page.html", "<img src=\"../img/a.gif\">\n");
    root.Write("site/.git/HEAD", "ref: refs/heads/main\n");
    HideFile(root.path() / "site/.old");
    HideFile(root.path() / "site/.git");
    AnsweringUsedFiles question;
    QWidget window;
    QVERIFY(MaySendTopFiles(&window, root.Join("site"), {u"img/b.gif"}, question));
    QVERIFY(question.questions.empty());
    QVERIFY(!MaySendTopFiles(&window, root.Join("site"), {u"img/a.gif"}, question));
    QCOMPARE(question.questions.size(), std::size_t{1});
    QCOMPARE(Q(question.questions[0]),
             Q(kUsed + Text(u"img/a.gif  (.old/page.html 1 行目)\n") + kAsk));
  }

  // Every part at once, in the order the user reads them.
  void theQuestionPutsThePartsInOrder() {
    const Text top = ToSystemSeparators(u"/sites/a");
    QCOMPARE(Q(SiteGuardQuestion(top, 0, {}, {}, {})), QString());
    QCOMPARE(Q(SiteGuardQuestion(top, 7, {u"「/sites/a/old」は開けません。"},
                                 {{u"img/a.gif", u"about/index.html", 3}}, {u"news.html"})),
             Q(u"サイト「" + top +
               u"」はページが多いため、そのうち 7 ページだけを読みました。"
               u"残りのページは読んでいないため、選択したファイルがそこからリンクされていても、"
               u"ここには挙がりません。\n\n"
               u"次のフォルダは読めなかったため、その中のページは調べていません。"
               u"選択したファイルがそこからリンクされていても、ここには挙がりません:\n"
               u"「/sites/a/old」は開けません。\n\n" +
               kUsed + u"img/a.gif  (about/index.html 3 行目)\n\n"
               u"次のページ・スタイルシートは読めなかったため、その中のリンクは調べていません。"
               u"選択したファイルがそこからリンクされていても、ここには挙がりません: news.html\n" +
               kAsk));
    QCOMPARE(Q(SiteGuardQuestion(top, 0, {u"「/sites/a/old」は開けません。"}, {}, {}, 2)),
             Q(Text(u"次のフォルダは読めなかったため、その中のページは調べていません。"
                    u"選択したファイルがそこからリンクされていても、ここには挙がりません:\n"
                    u"「/sites/a/old」は開けません。\n\n"
                    u"隠しフォルダ 2 個の中のページは読んでいません。"
                    u"そこからのリンクはここに出ていません。\n") +
               kAsk));
    QCOMPARE(Q(SiteGuardQuestion(top, 0, {u"「/sites/a/old」は開けません。"}, {}, {})),
             Q(Text(u"次のフォルダは読めなかったため、その中のページは調べていません。"
                    u"選択したファイルがそこからリンクされていても、ここには挙がりません:\n"
                    u"「/sites/a/old」は開けません。\n") +
               kAsk));
  }
};

RegisterWindowTest<SiteGuardTest> registered;

}  // namespace
}  // namespace hlc::testing

#include "site_guard_test.moc"
