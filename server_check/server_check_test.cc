#include "server_check/server_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "analysis/link_check.h"
#include "platform/error.h"
#include "test_support/temp_folder.h"

namespace hlc {
namespace {

using hlc::testing::T;
using hlc::testing::TempFolder;

// A warning as one line of text, so that whole lists compare at once.
std::string Row(const ServerWarning& w) {
  return Utf8FromText(w.page) + ":" + std::to_string(w.line) + " " +
         std::to_string(static_cast<int>(w.kind)) + " " + Utf8FromText(w.target) + " | " +
         Utf8FromText(w.detail);
}

std::vector<std::string> Rows(const std::vector<ServerWarning>& warnings) {
  std::vector<std::string> rows;
  for (const ServerWarning& w : warnings) rows.push_back(Row(w));
  return rows;
}

std::vector<std::string> Rows(const ServerWarningGroups& groups) { return Rows(groups.All()); }

// One case of each kind of warning, in a UTF-8 page and in a Shift_JIS one.
class ServerCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    site_.Write("index.html",
                "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">\n"
                "<link rel=\"stylesheet\" href=\"css/site.css\">\n"
                "</head><body>\n"
                "<img src=\"img/Logo.GIF\">\n"
                "<img src=\"img/none.gif\">\n"
                "<img src=\"img\\logo.gif\">\n"
                "<a href=\"../outside.htm\">up</a>\n"
                "<a href=\"file:///C:/site/a.htm\">local</a>\n"
                "<a href=\"#nowhere\">x</a> <a href=\"sjis.htm#gone\">y</a>\n"
                "<IMG SRC=\"\xE5\x86\x99\xE7\x9C\x9F.jpg\">\n"
                "<a href=\"http://example.org/\">out</a>\n"
                "<a name=\"here\"></a><a href=\"#here\">fine</a> <a href=\"#top\">top</a>\n"
                "</body></html>\n");
    // Shift_JIS: "写真" is 8E CA 90 5E, "上" is 8F E3.
    site_.Write("sjis.htm",
                "<html><head><meta charset=\"utf-8\"></head><body>\r\n"
                "<p>\x8E\xCA\x90\x5E</p><img src='\x8E\xCA\x90\x5E.jpg'>\r\n"
                "<a name=\"\x8F\xE3\"></a><a href=\"#\x8F\xE3\">\x8F\xE3</a>"
                " <a href=\"index.html#here\">i</a>\r\n"
                "<img src=\"img/LOGO.gif\" onmouseover=\"this.src='img/logo.gif'\">\r\n"
                "</body></html>\r\n");
    site_.Write("css/site.css", "body { background: url(../img/logo.gif) }\n"
                                "p { background: url(Bg.gif) }\n");
    site_.Write("img/logo.gif", "GIF");
    site_.Write("\xE5\x86\x99\xE7\x9C\x9F.jpg", "JPG");
  }
  TempFolder site_;
};

TEST_F(ServerCheckTest, OneWarningOfEachKindInUtf8AndShiftJis) {
  EXPECT_EQ(Rows(CheckForServer(site_.text(), {u"index.html", u"sjis.htm"})),
            (std::vector<std::string>{
                "index.html:4 1 img/Logo.GIF | img/Logo.GIF: img/logo.gif しかありません (大文字・小文字が違います)",
                "index.html:5 1 img/none.gif | img/none.gif がありません",
                "index.html:6 2 img\\logo.gif | 「\\」が区切りに使われています (サーバーでは「/」だけが区切りです)",
                "index.html:7 2 ../outside.htm | 調べるフォルダより上を指しています",
                "index.html:8 2 file:///C:/site/a.htm | このパソコンの中の場所です (サーバーにはありません)",
                "index.html:9 3 #nowhere | index.html に id・name が \"nowhere\" のものがありません",
                "index.html:9 3 sjis.htm#gone | sjis.htm に id・name が \"gone\" のものがありません",
                "index.html:10 4 写真.jpg | 通常のリンク調査はこの書き方を読みません: SRC=\"",
                "index.html:11 6 http://example.org/ | 外部リンク (調べていません)",
                "css/site.css:1 4 ../img/logo.gif | 通常のリンク調査はスタイルシートのこの url() を読みません",
                "css/site.css:2 1 Bg.gif | css/Bg.gif がありません",
                "css/site.css:2 4 Bg.gif | 通常のリンク調査はスタイルシートのこの url() を読みません",
                "sjis.htm:1 5 utf-8 | charset=utf-8 と書かれていますが、Shift_JIS として読まれました",
                "sjis.htm:2 4 写真.jpg | 通常のリンク調査はこの書き方を読みません: src='",
                "sjis.htm:4 1 img/LOGO.gif | img/LOGO.gif: img/logo.gif しかありません (大文字・小文字が違います)",
                "sjis.htm:4 4 img/logo.gif | 通常のリンク調査はこの onmouseover の画像名を読みません",
            }));
}

// The reading of character sets: a warning only where the reading changes
// the text, and UTF-8 where a page declares nothing and its bytes are UTF-8.
TEST(ServerCheckCharsetTest, WarnsWhereTheReadingChangesTheText) {
  const std::string undeclared =
      "p.htm:0 5  | 文字コード (charset) の指定がありません。中身が UTF-8 なので UTF-8 として読みました";
  struct Case {
    const char* name;
    std::string page;
    std::vector<std::string> rows;
  } cases[] = {
      {"ASCII declared otherwise than read", "<meta charset=\"utf-8\"><a href=\"a.htm\">a</a>", {}},
      {"Shift_JIS declared otherwise than read",
       "<meta charset=\"utf-8\"><p>\x8F\xE3</p>",
       {"p.htm:1 5 utf-8 | charset=utf-8 と書かれていますが、Shift_JIS として読まれました"}},
      {"a byte-order mark decides over ASCII",
       "\xEF\xBB\xBF<meta charset=\"shift_jis\"><p>a</p>",
       {"p.htm:1 5 shift_jis | charset=shift_jis と書かれていますが、UTF-8 として読まれました"}},
      {"UTF-8 that declares nothing: its link found",
       "<p>\n<a href=\"erstiebegr\xC3\xBC\xC3\x9F" "ung.html\">x</a>\n<a href=\"gone.htm\">g</a>",
       {undeclared, "p.htm:3 1 gone.htm | gone.htm がありません"}},
      {"UTF-8 that declares Shift_JIS is read as declared",
       "<meta charset=\"shift_jis\"><p>gr\xC3\xBC\xC3\x9F" "e</p>", {}},
      {"UTF-8 that declares utf-8 in small letters: its link found",
       "<meta charset=\"utf-8\">\n<a href=\"erstiebegr\xC3\xBC\xC3\x9F" "ung.html\">x</a>",
       {"p.htm:1 5 utf-8 | charset=utf-8 と書かれていますが、Shift_JIS として読まれました"}},
      {"ASCII that declares nothing", "<a href=\"a.htm\">a</a>", {}},
      {"Shift_JIS that declares nothing", "<p>\x8E\xCA\x90\x5E</p><a href=\"a.htm\">a</a>", {}},
  };
  for (const Case& c : cases) {
    TempFolder site;
    site.Write("p.htm", c.page);
    site.Write("a.htm", "a");
    site.Write("erstiebegr\xC3\xBC\xC3\x9F" "ung.html", "x");
    EXPECT_EQ(Rows(CheckForServer(site.text(), {u"p.htm"})), c.rows) << c.name;
  }
}

// A link to a folder is answered with the folder's index page, found by
// its exact name, and a fragment into the folder is looked for there.
TEST(ServerCheckFolderTest, FolderLinksNeedTheirIndexPage) {
  TempFolder site;
  site.Write("sub/index.html", "<a id=\"x\"></a>");
  site.Write("old/default.htm", "<a name=\"y\"></a>");
  site.Write("plain/Index.html", "");
  site.Write("odd/index.html/inner.htm", "");  // a folder of that name
  site.MakeFolder("empty");
  site.Write("p.htm",
             "<a href=\"sub/\">1</a><a href=\"sub\">2</a><a href=\"/sub/\">3</a>\n"
             "<a href=\"old/\">4</a><a href=\"old/#y\">5</a><a href=\"old/#x\">6</a>\n"
             "<a href=\"sub/#x\">7</a><a href=\"sub/?q#z\">8</a><a href=\"/sub#z\">9</a>\n"
             "<a href=\"plain/\">10</a><a href=\"empty\">11</a><a href=\"./\">12</a>\n"
             "<a href=\"/\">13</a><a href=\"/empty/\">14</a><a href=\"odd/\">15</a>\n");
  const std::string none = " にインデックスページ (index.html・index.htm・default.html・default.htm) がありません";
  EXPECT_EQ(Rows(CheckForServer(site.text(), {u"p.htm"})),
            (std::vector<std::string>{
                "p.htm:2 3 old/#x | old/default.htm に id・name が \"x\" のものがありません",
                "p.htm:3 3 sub/?q#z | sub/index.html に id・name が \"z\" のものがありません",
                "p.htm:3 3 /sub#z | /sub/index.html に id・name が \"z\" のものがありません",
                "p.htm:4 1 plain/ | plain/" + none,
                "p.htm:4 1 empty | empty/" + none,
                "p.htm:4 1 ./ | ./" + none,
                "p.htm:5 1 / | /" + none,
                "p.htm:5 1 /empty/ | /empty/" + none,
                "p.htm:5 1 odd/ | odd/" + none,
            }));
}

// Under a base element, a fragment or a query alone names the base's
// address: a browser goes there, not to a place in the page.
TEST(ServerCheckFolderTest, FragmentsAloneGoToTheBase) {
  TempFolder site;
  site.Write("sub/index.html", "<a id=\"s\"></a>");
  site.Write("sub/q.htm", "<a id=\"t\"></a>");
  site.Write("p.htm",
             "<base href=\"sub/\"><a id=\"here\"></a>\n"
             "<a href=\"#here\">1</a><a href=\"#s\">2</a><a href=\"?x#s\">3</a>\n");
  site.Write("r.htm",
             "<base href=\"sub/q.htm\"><a id=\"here\"></a>\n"
             "<a href=\"#here\">1</a><a href=\"#t\">2</a>\n");
  EXPECT_EQ(Rows(CheckForServer(site.text(), {u"p.htm", u"r.htm"})),
            (std::vector<std::string>{
                "p.htm:2 3 #here | sub/index.html に id・name が \"here\" のものがありません",
                "r.htm:2 3 #here | sub/q.htm に id・name が \"here\" のものがありません",
            }));
}

// A fragment names an id, or the name of an <a>: a form's, a field's or a
// picture's name is none that a browser goes to. A map is used by its name.
TEST(ServerCheckFolderTest, FragmentsNameIdsOrLinksNames) {
  TempFolder site;
  site.Write("g.gif", "GIF");
  site.Write("p.htm",
             "<form name=\"f\"><input name=\"q\"></form><img name=\"pic\" src=\"g.gif\">\n"
             "<a name=\"n\"></a><map name=\"m\"></map><p id=\"i\">\n"
             "<a href=\"#f\">1</a><a href=\"#q\">2</a><a href=\"#pic\">3</a>"
             "<a href=\"#n\">4</a><a href=\"#i\">5</a><img src=\"g.gif\" usemap=\"#m\">\n");
  EXPECT_EQ(Rows(CheckForServer(site.text(), {u"p.htm"})),
            (std::vector<std::string>{
                "p.htm:3 3 #f | p.htm に id・name が \"f\" のものがありません",
                "p.htm:3 3 #q | p.htm に id・name が \"q\" のものがありません",
                "p.htm:3 3 #pic | p.htm に id・name が \"pic\" のものがありません",
                "p.htm:3 4 #m | 通常のリンク調査は usemap 属性を読みません",
            }));
}

// Targets and the paths in their details as the page writes them.
TEST(ServerCheckFolderTest, PathsFromTheRootKeepTheirSlash) {
  TempFolder site;
  site.Write("img/logo.gif", "GIF");
  site.Write("q.htm", "<a id=\"a\"></a>");
  site.Write("p.htm",
             "<img src=\"/img/Logo.gif\"><img src=\" /img/none.gif\"><a href=\"/q.htm#b\">q</a>\n"
             "<img src=\"img/none.gif\">\n");
  EXPECT_EQ(Rows(CheckForServer(site.text(), {u"p.htm"})),
            (std::vector<std::string>{
                "p.htm:1 1 /img/Logo.gif | /img/Logo.gif: /img/logo.gif しかありません (大文字・小文字が違います)",
                "p.htm:1 1  /img/none.gif | /img/none.gif がありません",
                "p.htm:1 3 /q.htm#b | /q.htm に id・name が \"b\" のものがありません",
                "p.htm:2 1 img/none.gif | img/none.gif がありません",
            }));
}

TEST_F(ServerCheckTest, TheNumberOfThreadsChangesNothing) {
  std::vector<Text> pages;
  for (int i = 0; i < 40; ++i) {
    const std::string name = "p" + std::to_string(i) + ".htm";
    site_.Write(name, "<a href=\"p" + std::to_string(i + 1) + ".htm#s\">next</a>\n<a name=s></a>"
                      "<img SRC=img/" + (i % 3 ? "logo.gif" : "Logo.gif") + ">\n");
    pages.push_back(T(name));
  }
  pages.push_back(u"index.html");
  pages.push_back(u"missing.htm");  // passed over
  const std::vector<ServerWarning> one = CheckForServer(site_.text(), pages, 1);
  EXPECT_GT(one.size(), 40u);
  EXPECT_EQ(CheckForServer(site_.text(), pages, 2), one);
  EXPECT_EQ(CheckForServer(site_.text(), pages, 8), one);
  EXPECT_EQ(CheckForServer(site_.text(), pages, 16), one);
}

// The groups hold a page's name once and the texts that many warnings share
// once: they stay readable after the run that made them is gone, and say
// what the warnings one by one say.
TEST_F(ServerCheckTest, GroupsKeepTheirTextsAfterTheRun) {
  std::vector<Text> pages;
  for (int i = 0; i < 30; ++i) {
    const std::string name = "g" + std::to_string(i) + ".htm";
    site_.Write(name, "<img SRC=\"img/logo.gif\"><img src=\"img/none.gif\">");
    pages.push_back(T(name));
  }
  ServerWarningGroups groups;
  {
    ServerCheckRun run(site_.text(), pages, 4);
    groups = run.Finish();
  }
  ASSERT_EQ(groups.groups.size(), pages.size());
  for (std::size_t i = 0; i < pages.size(); ++i) {
    EXPECT_EQ(*groups.groups[i].file, pages[i]);
    ASSERT_EQ(groups.groups[i].warnings.size(), 2u) << Utf8FromText(pages[i]);
  }
  // One text for the same words, whichever thread judged the page.
  EXPECT_EQ(groups.groups[0].warnings[0].detail, groups.groups[29].warnings[0].detail);
  EXPECT_EQ(Rows(groups), Rows(CheckForServer(site_.text(), pages, 1)));
}

// Fed with the pages as a link check run reads them, the second reading
// gives what it gives alone, also when the run stops at a page that it
// cannot open and the rest is read afterwards.
TEST_F(ServerCheckTest, ReadAlongWithTheLinkCheckGivesTheSameWarningsPosix) {
  class QuietNotice : public MissingPageNotice {
    void Beep() override {}
    void ShowMissingPage(const Text&, const Text&) override {}
  };
  std::vector<Text> pages;
  for (int i = 0; i < 30; ++i) {
    const std::string name = "p" + std::to_string(i) + ".htm";
    site_.Write(name, "<a href=\"p" + std::to_string(i + 7) + ".htm#s\">on</a>\n<a name=s></a>"
                      "<img SRC=img/" + (i % 3 ? "logo.gif" : "Logo.gif") + ">\n");
    pages.push_back(T(name));
    if (i == 3) pages.push_back(u"missing.htm");
  }
  pages.push_back(u"index.html");
  // A link to itself passes the presence test but cannot be opened.
  std::filesystem::create_symlink("loop.htm", site_.path() / "loop.htm");
  std::vector<Text> stopping = pages;
  stopping.insert(stopping.begin() + 20, u"loop.htm");

  for (const std::vector<Text>* list : {&pages, &stopping}) {
    const std::vector<ServerWarning> alone = CheckForServer(site_.text(), *list, 1);
    ASSERT_GT(alone.size(), 30u);
    for (unsigned jobs : {1u, 2u, 8u}) {
      SCOPED_TRACE(::testing::Message() << list->size() << " pages, " << jobs << " jobs");
      ServerCheckRun server(site_.text(), *list, jobs);
      LinkResults results;
      QuietNotice notice;
      LinkCheckRun run(site_.text(), results, notice, jobs);
      run.AlsoRead(&server);
      std::vector<PageItem> items;
      for (const Text& name : *list) items.push_back({name, true});
      if (list == &stopping) {
        EXPECT_THROW(run.CheckSelectedPages(items), PlatformError);
      } else {
        run.CheckSelectedPages(items);
      }
      EXPECT_EQ(Rows(server.Finish()), Rows(alone));
    }
  }
}

// Only a disk that counts letter case holds two spellings of one name. The
// one named is the last in code unit order, whatever order the folder lists
// them in.
TEST(ServerCheckSpellingsTestPosix, OfSeveralSpellingsTheLastIsNamed) {
  TempFolder site;
  for (const char* name : {"photos/pic.gif", "photos/Pic.gif", "Photos/pic.gif", "Photos/Pic.gif"}) {
    site.Write(name, "GIF");
  }
  site.Write("index.htm", "<img src=\"PHOTOS/PIC.GIF\">\n");
  EXPECT_EQ(Rows(CheckForServer(site.text(), {u"index.htm"})),
            (std::vector<std::string>{
                "index.htm:1 1 PHOTOS/PIC.GIF | PHOTOS/PIC.GIF: photos/pic.gif しかありません "
                "(大文字・小文字が違います)"}));
}

TEST_F(ServerCheckTest, FileUsesIgnoreLetterCaseAndTakeInStyleSheets) {
  site_.Write("logo.gif", "GIF");
  site_.Write("bg.gif", "GIF");
  site_.Write("orphan.png", "PNG");
  site_.Write("top.htm", "<img\nsrc='LOGO.GIF'>\n<link rel=stylesheet href=css/site.css>\n");
  site_.Write("css/site.css", "a { background: url(../bg.gif) }\n");
  const std::vector<FileUse> uses =
      FindFileUses(site_.text(), {u"top.htm"}, {u"bg.gif", u"logo.gif", u"orphan.png"});
  EXPECT_EQ(uses, (std::vector<FileUse>{{u"logo.gif", u"top.htm", 2}, {u"bg.gif", u"css/site.css", 1}}));
  EXPECT_TRUE(FindFileUses(site_.text(), {u"top.htm"}, {u"orphan.png"}).empty());
}

// The question before the trash is about the pages as the user opens them
// from the disk: a browser reads "\" as "/", and the disk serves a style
// sheet in any letter case and from a hidden folder, whatever a server
// would make of them.
TEST(FileUsesTest, LinksAsTheDiskServesThem) {
  struct Case {
    const char* page;
    const char* sheet;  // the style sheet, and its text
    const char* css;
    std::vector<FileUse> uses;
  } cases[] = {
      {"<p>\n<img src=\"img\\logo.gif\">", nullptr, nullptr, {{u"img/logo.gif", u"p.htm", 2}}},
      {"<a href=\"img\\old\\..\\logo.gif?v=2#top\">", nullptr, nullptr,
       {{u"img/logo.gif", u"p.htm", 1}}},
      {"<link rel=stylesheet href=\"css\\site.css\">", "css/site.css",
       "a { background: url(..\\img\\bg.gif) }", {{u"img/bg.gif", u"css/site.css", 1}}},
      {"<link rel=stylesheet href=\"CSS/Site.CSS\">", "css/site.css",
       "\na { background: url(../img/bg.gif) }", {{u"img/bg.gif", u"css/site.css", 2}}},
      {"<style>@import \"Css/Site.css\";</style>", "css/site.css",
       "a { background: url(../img/bg.gif) }", {{u"img/bg.gif", u"css/site.css", 1}}},
      {"<svg><use xlink:href=\"img/logo.gif#a\"/></svg>", nullptr, nullptr,
       {{u"img/logo.gif", u"p.htm", 1}}},
      {"<img src=\"img/logo.gif\" onmouseout=\"swap(this,'img/logo.gif')\">\n"
       "<img src=\"img/logo.gif\">",
       nullptr, nullptr, {{u"img/logo.gif", u"p.htm", 1}, {u"img/logo.gif", u"p.htm", 2}}},
      {"<link rel=stylesheet href=\".assets/s.css\">", ".assets/s.css",
       "a { background: url(../img/bg.gif) }", {{u"img/bg.gif", u".assets/s.css", 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    TempFolder site;
    site.Write("p.htm", c.page);
    site.Write("img/logo.gif", "GIF");
    site.Write("img/bg.gif", "GIF");
    if (c.sheet) site.Write(c.sheet, c.css);
    EXPECT_EQ(FindFileUses(site.text(), {u"p.htm"}, {u"img/logo.gif", u"img/bg.gif"}), c.uses);
  }
}

// A browser that opens the pages from the disk follows a link to a place of
// this computer, or one that climbs out of the top and back in: the server
// would not, but the page shows the file all the same.
TEST(FileUsesTest, LinksThatLeaveTheTopAndComeBackOnTheDisk) {
  TempFolder root;
  root.Write("site/img/a.gif", "GIF");
  root.Write("other/img/a.gif", "GIF");
  const Text top = root.Join("site");
  std::string slashed = Utf8FromText(top);
  std::replace(slashed.begin(), slashed.end(), '\\', '/');
  const std::string url = (slashed.starts_with("/") ? "file://" : "file:///") + slashed;
  struct Case {
    std::string page, link;
    bool uses;
  } cases[] = {
      {"index.html", url + "/img/a.gif", true},
      {"index.html", url + "/img/%61.gif?v=2", true},
      {"about/index.html", url + "/about/../img/a.gif", true},
      {"index.html", "../site/img/a.gif", true},
      {"index.html", "..\\site\\img\\a.gif", true},
      {"about/index.html", "../../site/img/a.gif", true},
      {"index.html", "../other/img/a.gif", false},
      {"index.html", "file:///nowhere/img/a.gif", false},
      {"index.html", "file://server/share/site/img/a.gif", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    root.Write("site/" + c.page, "<img src=\"" + c.link + "\">");
    const std::vector<FileUse> expected =
        c.uses ? std::vector<FileUse>{{u"img/a.gif", TextFromUtf8(c.page), 1}} : std::vector<FileUse>{};
    EXPECT_EQ(FindFileUses(top, {TextFromUtf8(c.page)}, {u"img/a.gif"}), expected);
  }
}

// A page that declares a character set other than the code page's is read
// in it, as a browser shows it: its Japanese names are the files'.
TEST(FileUsesTest, APageReadInTheSetItDeclares) {
  // "utf-16" without a byte-order mark is read as UTF-8, as browsers do.
  for (const char* charset : {"utf-8", "utf-16"}) {
    TempFolder site;
    site.Write("img/写真.jpg", "JPG");
    site.Write("index.html", std::string("<meta charset=\"") + charset +
                                 "\">\n<img src=\"img/\xE5\x86\x99\xE7\x9C\x9F.jpg\">");
    EXPECT_EQ(FindFileUses(site.text(), {u"index.html"}, {u"img/写真.jpg"}),
              (std::vector<FileUse>{{u"img/写真.jpg", u"index.html", 2}}))
        << charset;
  }
}

TEST(FileUsesTest, APageReadInTheJapaneseSetItDeclaresPosix) {
  TempFolder site;
  site.Write("img/写真.jpg", "JPG");
  site.Write("index.html", "<meta charset=\"euc-jp\">\n<img src=\"img/\xBC\xCC\xBF\xBF.jpg\">");
  site.Write("jis.html", "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=ISO-2022-JP\">\n"
                         "<p>\n<img src=\"img/\x1B$B<L??\x1B(B.jpg\">");
  EXPECT_EQ(FindFileUses(site.text(), {u"index.html", u"jis.html"}, {u"img/写真.jpg"}),
            (std::vector<FileUse>{{u"img/写真.jpg", u"index.html", 2}, {u"img/写真.jpg", u"jis.html", 3}}));
}

// A NUL character ends the text of a page, but a browser reads on past it:
// the links there are not known, and the page is named as not read.
TEST(FileUsesTest, APageThatANulCutsShortIsNotRead) {
  using namespace std::string_literals;
  TempFolder site;
  site.Write("img/a.gif", "GIF");
  site.Write("index.html", "<p>\0</p>\n<img src=\"img/a.gif\">"s);
  site.Write("tail.html", "<img src=\"img/a.gif\">\0\0\r\n"s);
  std::vector<Text> unreadable;
  EXPECT_EQ(FindFileUses(site.text(), {u"index.html", u"tail.html"}, {u"img/a.gif"}, 0, &unreadable),
            (std::vector<FileUse>{{u"img/a.gif", u"tail.html", 1}}));
  EXPECT_EQ(unreadable, std::vector<Text>{u"index.html"});
}

// A folder that is a symbolic link to another gives its files two paths: a
// link by either one uses the file chosen by the other.
TEST(FileUsesTestPosix, ThroughAFolderThatLinksToAnother) {
  TempFolder site;
  site.Write("assets/img/logo.gif", "GIF");
  site.Write("assets/img/other.gif", "GIF");
  std::filesystem::create_symlink("assets/img", site.path() / "img");
  site.Write("real.htm", "<img src=\"assets/img/logo.gif\">");
  site.Write("linked.htm", "<p>\n<img src=\"img/logo.gif\">");
  EXPECT_EQ(FindFileUses(site.text(), {u"real.htm"}, {u"img/logo.gif", u"img/other.gif"}),
            (std::vector<FileUse>{{u"img/logo.gif", u"real.htm", 1}}));
  EXPECT_EQ(FindFileUses(site.text(), {u"linked.htm"}, {u"assets/img/logo.gif"}),
            (std::vector<FileUse>{{u"assets/img/logo.gif", u"linked.htm", 2}}));
}

// A file that is a symbolic link to another: a link to it uses the file it
// leads to, by whatever name, and the link itself; a link to the file it
// leads to does not use the link.
TEST(FileUsesTestPosix, ThroughAFileThatLinksToAnother) {
  TempFolder site;
  site.Write("img/logo.gif", "GIF");
  site.Write("img/other.gif", "GIF");
  std::filesystem::create_symlink("img/logo.gif", site.path() / "banner.gif");
  site.Write("linked.htm", "<p>\n<img src=\"banner.gif\">");
  site.Write("real.htm", "<img src=\"img/logo.gif\">");
  EXPECT_EQ(FindFileUses(site.text(), {u"linked.htm"}, {u"img/logo.gif", u"img/other.gif"}),
            (std::vector<FileUse>{{u"img/logo.gif", u"linked.htm", 2}}));
  EXPECT_EQ(FindFileUses(site.text(), {u"linked.htm"}, {u"banner.gif", u"img/logo.gif"}),
            (std::vector<FileUse>{{u"banner.gif", u"linked.htm", 2}, {u"img/logo.gif", u"linked.htm", 2}}));
  EXPECT_EQ(FindFileUses(site.text(), {u"real.htm"}, {u"banner.gif"}), std::vector<FileUse>{});
}

TEST(FileUseQuestion, AScreenfulThenTheCount) {
  std::vector<FileUse> uses;
  for (int i = 1; i <= 3; ++i) uses.push_back({u"a.gif", u"p.htm", i});
  EXPECT_EQ(FileUseQuestion(uses, 2),
            u"選択したファイルのうち次のものは、ページからリンクされています。\n\n"
            u"a.gif  (p.htm 1 行目)\n"
            u"a.gif  (p.htm 2 行目)\n"
            u"ほか 1 件\n"
            u"\nそれでもごみ箱に移動しますか?");
  EXPECT_EQ(FileUseQuestion(uses, 3).find(u"ほか"), Text::npos);
}

}  // namespace
}  // namespace hlc
