// The runner's --site: every folder under the top in one report, paths from
// the top, links resolved from their own page's folder; and --site-top for
// the one-folder server check.
#include "cli/site_runner.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cli/runner_test_support.h"
#include "cli/report.h"
#include "cli/site_report.h"
#include "platform/file_system.h"
#include "test_support/temp_folder.h"

namespace hlc::cli {
namespace {

using hlc::testing::CurrentDirectoryGuard;
using hlc::testing::T;
using hlc::testing::TempFolder;
using testing::Result;
using testing::RunCli;
using Strings = std::vector<std::string>;

// The "site" object of the runner's JSON output; a failed expectation when
// the output is not one.
QJsonObject SiteObject(const Result& r) {
  QJsonParseError error;
  const QJsonDocument document =
      QJsonDocument::fromJson(QByteArray(r.out.data(), static_cast<qsizetype>(r.out.size())), &error);
  EXPECT_EQ(error.error, QJsonParseError::NoError) << r.out << r.err;
  EXPECT_TRUE(document.isObject());
  EXPECT_EQ(document.object().keys(), QStringList{"site"});
  return document.object().value("site").toObject();
}

Strings List(const QJsonObject& site, const char* key) {
  Strings list;
  EXPECT_TRUE(site.value(key).isArray()) << key;
  for (const QJsonValue& v : site.value(key).toArray()) list.push_back(v.toString().toStdString());
  return list;
}

// A list of targets with their places, one row for each place:
// "target <- page:line", and for a server warning "[kind] target <- page:line".
Strings Places(const QJsonObject& site, const char* key) {
  Strings rows;
  EXPECT_TRUE(site.value(key).isArray()) << key;
  for (const QJsonValue& entry : site.value(key).toArray()) {
    const QJsonObject o = entry.toObject();
    std::string head = o.value("target").toString().toStdString();
    if (o.contains("kind")) head = "[" + std::to_string(o.value("kind").toInt()) + "] " + head;
    const QJsonArray uses = o.value("uses").toArray();
    EXPECT_FALSE(uses.isEmpty()) << head;
    for (const QJsonValue& use : uses) {
      const QJsonObject u = use.toObject();
      rows.push_back(head + " <- " + u.value("page").toString().toStdString() + ":" +
                     std::to_string(u.value("line").toInt()));
    }
  }
  return rows;
}

// The pages of the fixtures, in UTF-8 or in Shift_JIS: the same links, and
// a name of Japanese characters among them.
enum class Charset { kUtf8, kShiftJis };

struct Encoded {
  Charset charset;
  std::string meta, photo;  // the charset's declaration, "写真" in its bytes
};

const Encoded kUtf8{Charset::kUtf8, "<meta charset=\"UTF-8\">\n", "\xE5\x86\x99\xE7\x9C\x9F"};
const Encoded kShiftJis{Charset::kShiftJis, "<meta charset=\"Shift_JIS\">\n", "\x8E\xCA\x90\x5E"};
void PrintTo(const Encoded& e, std::ostream* os) {
  *os << (e.charset == Charset::kUtf8 ? "UTF-8" : "Shift_JIS");
}

// "写真" as the file's name is written (UTF-8) and as the report shows it.
const std::string kPhotoName = "\xE5\x86\x99\xE7\x9C\x9F";

class SiteLayoutTest : public ::testing::TestWithParam<Encoded> {
 protected:
  const std::string& meta() const { return GetParam().meta; }
  const std::string& photo() const { return GetParam().photo; }
  // The site's JSON, checked to be a site's object. The server warnings
  // come from a second run with --server-check, whose other lists must be
  // the same.
  QJsonObject Check(const Text& top, std::vector<Text> more = {}) {
    std::vector<Text> arguments{u"--site", u"--json"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    arguments.push_back(top);
    last_ = RunCli(arguments);
    arguments.insert(arguments.begin() + 1, u"--server-check");
    const Result checked = RunCli(arguments);
    QJsonObject site = SiteObject(last_), withWarnings = SiteObject(checked);
    warnings_ = Places(withWarnings, "serverWarnings");
    withWarnings.remove("serverWarnings");
    EXPECT_EQ(withWarnings, site);
    return site;
  }
  TempFolder temp_;
  Result last_;
  Strings warnings_;  // of the last Check, as Places gives them
};

// Pictures in img/, which holds no page, and the one page at the top.
TEST_P(SiteLayoutTest, PagesAtTheTopPicturesBelow) {
  temp_.Write("site/index.html", meta() + "<img src=\"img/logo.gif\">\n<img src=\"img/" +
                                     photo() + ".jpg\">\n<img src=\"img/gone.gif\">\n"
                                     "<a href=\"http://example.org/\">x</a>\n");
  temp_.Write("site/img/logo.gif", "GIF");
  temp_.Write("site/img/" + kPhotoName + ".jpg", "JPG");
  temp_.Write("site/img/unused.png", "PNG");
  const QJsonObject site = Check(temp_.Join("site"));
  EXPECT_EQ(last_.status, 1) << last_.out;
  EXPECT_EQ(site.value("top").toString().toStdString(), Utf8FromText(temp_.Join("site")));
  EXPECT_EQ(List(site, "folders"), (Strings{"", "img"}));
  EXPECT_EQ(List(site, "pages"), (Strings{"index.html"}));
  // The address of another site as the link check lists it in one folder:
  // as written.
  EXPECT_EQ(Places(site, "missingTargets"),
            (Strings{"http://example.org/ <- index.html:5", "img/gone.gif <- index.html:4"}));
  EXPECT_EQ(List(site, "unreferencedFiles"), (Strings{"img/unused.png"}));
  EXPECT_EQ(List(site, "unlinkedPages"), Strings{});
  EXPECT_EQ(List(site, "errors"), Strings{});
  EXPECT_EQ(site.value("hiddenFoldersSkipped").toInt(-1), 0);
  EXPECT_EQ(site.value("stoppedShort").toBool(true), false);
  EXPECT_FALSE(site.contains("serverWarnings"));
  EXPECT_EQ(warnings_, (Strings{"[6] http://example.org/ <- index.html:5",
                                "[1] img/gone.gif <- index.html:4"}));
}

// A section in a folder of its own that links up to the pictures.
TEST_P(SiteLayoutTest, SectionLinksUpToThePictures) {
  temp_.Write("site/index.html", meta() + "<a href=\"about/index.html\">about</a>\n");
  temp_.Write("site/about/index.html",
              meta() + "<img src=\"../img/logo.gif\">\n<img src=\"../img/" + photo() +
                  ".jpg\">\n<a href=\"../index.html\">top</a>\n<img src=\"../img/gone.gif\">\n"
                  "<img src=\"../../outside.gif\">\n");
  temp_.Write("site/img/logo.gif", "GIF");
  temp_.Write("site/img/" + kPhotoName + ".jpg", "JPG");
  temp_.Write("site/img/unused.png", "PNG");
  temp_.Write("outside.gif", "GIF");
  const QJsonObject site = Check(temp_.Join("site"));
  EXPECT_EQ(last_.status, 1) << last_.out;
  EXPECT_EQ(List(site, "folders"), (Strings{"", "about", "img"}));
  EXPECT_EQ(List(site, "pages"), (Strings{"index.html", "about/index.html"}));
  EXPECT_EQ(Places(site, "missingTargets"), (Strings{"img/gone.gif <- about/index.html:5"}));
  EXPECT_EQ(List(site, "unreferencedFiles"), (Strings{"img/unused.png"}));
  EXPECT_EQ(List(site, "unlinkedPages"), Strings{});
  // One "../" too many leaves the site, whatever lies there.
  EXPECT_EQ(Places(site, "linksOutOfSite"), (Strings{"../../outside.gif <- about/index.html:6"}));
  EXPECT_EQ(warnings_, (Strings{"[2] ../../outside.gif <- about/index.html:6",
                                "[1] ../img/gone.gif <- about/index.html:5"}));
}

// A page deep down with folders without pages on the way, linked from the
// top, that links down into its own folder and up to the top's pictures.
TEST_P(SiteLayoutTest, DeepPageLinksDownAndUp) {
  temp_.Write("site/index.html", meta() + "<img src=\"event/2015/june/resource/z.jpg\">\n");
  temp_.Write("site/event/2015/june/index.html",
              meta() + "<img src=\"resource/x.jpg\">\n<img src=\"../../../img/y.gif\">\n"
                       "<img src=\"../../../img/" + photo() + ".gif\">\n"
                       "<img src=\"resource/gone.jpg\">\n");
  temp_.Write("site/event/2015/june/resource/x.jpg", "JPG");
  temp_.Write("site/event/2015/june/resource/z.jpg", "JPG");
  temp_.Write("site/event/2015/june/resource/unused.jpg", "JPG");
  temp_.Write("site/img/y.gif", "GIF");
  temp_.Write("site/img/" + kPhotoName + ".gif", "GIF");
  const QJsonObject site = Check(temp_.Join("site"));
  EXPECT_EQ(last_.status, 1) << last_.out;
  EXPECT_EQ(List(site, "folders"), (Strings{"", "event", "event/2015", "event/2015/june",
                                            "event/2015/june/resource", "img"}));
  EXPECT_EQ(List(site, "pages"), (Strings{"index.html", "event/2015/june/index.html"}));
  EXPECT_EQ(Places(site, "missingTargets"),
            (Strings{"event/2015/june/resource/gone.jpg <- event/2015/june/index.html:5"}));
  EXPECT_EQ(List(site, "unreferencedFiles"), (Strings{"event/2015/june/resource/unused.jpg"}));
  EXPECT_EQ(List(site, "unlinkedPages"), (Strings{"event/2015/june/index.html"}));
  EXPECT_EQ(warnings_, (Strings{"[1] resource/gone.jpg <- event/2015/june/index.html:5"}));
}

// Root-absolute links, "/" being the site's top; and the same site served
// below the server's root, where "/" is the server's and the site's links
// begin with its path.
TEST_P(SiteLayoutTest, RootAbsoluteLinks) {
  temp_.Write("site/index.html", meta() + "<img src=\"/img/logo.gif\">\n<img src=\"/img/" +
                                     photo() + ".gif\">\n<img src=\"/img/gone.gif\">\n"
                                     "<a href=\"/index.html#nowhere\">here</a>\n");
  temp_.Write("site/about/index.html",
              meta() + "<a href=\"/index.html\">top</a>\n<img src=\"/img/logo.gif\">\n"
                       "<a href=\"/index.html#nowhere\">top</a>\n");
  temp_.Write("site/img/logo.gif", "GIF");
  temp_.Write("site/img/" + kPhotoName + ".gif", "GIF");
  QJsonObject site = Check(temp_.Join("site"));
  EXPECT_EQ(last_.status, 1) << last_.out;
  EXPECT_EQ(Places(site, "missingTargets"), (Strings{"img/gone.gif <- index.html:4"}));
  EXPECT_EQ(List(site, "unreferencedFiles"), Strings{});
  EXPECT_EQ(List(site, "unlinkedPages"), (Strings{"about/index.html"}));
  // One fragment missing from two pages: one warning, both places.
  EXPECT_EQ(warnings_, (Strings{"[1] /img/gone.gif <- index.html:4",
                                "[3] /index.html#nowhere <- index.html:5",
                                "[3] /index.html#nowhere <- about/index.html:4"}));

  temp_.Write("shop/index.html", meta() + "<img src=\"/shop/img/logo.gif\">\n<img src=\"/shop/img/" +
                                     photo() + ".gif\">\n<img src=\"/shop/img/gone.gif\">\n");
  temp_.Write("shop/about/index.html",
              meta() + "<a href=\"/shop/index.html\">top</a>\n<img src=\"/shop/img/logo.gif\">\n"
                       "<img src=\"/img/logo.gif\">\n");
  temp_.Write("shop/img/logo.gif", "GIF");
  temp_.Write("shop/img/" + kPhotoName + ".gif", "GIF");
  site = Check(temp_.Join("shop"), {u"--site-path", u"/shop/"});
  EXPECT_EQ(last_.status, 1) << last_.out;
  EXPECT_EQ(Places(site, "missingTargets"), (Strings{"img/gone.gif <- index.html:4"}));
  EXPECT_EQ(List(site, "unreferencedFiles"), Strings{});
  EXPECT_EQ(List(site, "unlinkedPages"), (Strings{"about/index.html"}));
  // "/img/" is the server's, outside the site: listed apart, not judged.
  EXPECT_EQ(Places(site, "linksOutOfSite"), (Strings{"/img/logo.gif <- about/index.html:4"}));
  EXPECT_EQ(warnings_, (Strings{"[2] /img/logo.gif <- about/index.html:4",
                                "[1] /shop/img/gone.gif <- index.html:4"}));
}

INSTANTIATE_TEST_SUITE_P(Charsets, SiteLayoutTest, ::testing::Values(kUtf8, kShiftJis),
                         [](const auto& info) {
                           return info.param.charset == Charset::kUtf8 ? "Utf8" : "ShiftJis";
                         });

// The whole object, as written: its keys in order, one row to an entry.
TEST(SiteRunnerTest, JsonAsWritten) {
  TempFolder temp;
  temp.Write("index.html", "<a href=\"a/b.html\">b</a>\n<img src=\"x.gif\">\n");
  temp.Write("a/b.html", "<img src=\"../x.gif\"><img src=\"y.gif\">\n");
  temp.Write("a/c.txt", "c");
  const Result r = RunCli({u"--site", u"--json", temp.text()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "{\n"
            "  \"site\": {\n"
            "    \"top\": " + JsonString(temp.text()) + ",\n"
            "    \"folders\": [\n      \"\",\n      \"a\"\n    ],\n"
            "    \"hiddenFoldersSkipped\": 0,\n"
            "    \"foldersOutside\": [],\n"
            "    \"pages\": [\n      \"index.html\",\n      \"a/b.html\"\n    ],\n"
            "    \"stoppedShort\": false,\n"
            "    \"missingTargets\": [\n"
            "      {\"target\": \"a/y.gif\", \"uses\": [{\"page\": \"a/b.html\", \"line\": 1}]},\n"
            "      {\"target\": \"x.gif\", \"uses\": [{\"page\": \"index.html\", \"line\": 2}, "
            "{\"page\": \"a/b.html\", \"line\": 1}]}\n"
            "    ],\n"
            "    \"linksOutOfSite\": [],\n"
            "    \"unreferencedFiles\": [\n      \"a/c.txt\"\n    ],\n"
            "    \"unlinkedPages\": [],\n"
            "    \"errors\": []\n"
            "  }\n"
            "}\n")
      << r.err;
  EXPECT_EQ(r.err, "");
}

// The mask picks the files that may be unreferenced, in every folder;
// pages are never among them.
TEST(SiteRunnerTest, MaskInEveryFolder) {
  TempFolder temp;
  temp.Write("index.html", "<a href=\"a/b.html\">b</a>\n");
  temp.Write("a/b.html", "x");
  temp.Write("a/orphan.htm", "x");
  temp.Write("a/c.png", "PNG");
  temp.Write("a/d.bak", "x");
  temp.Write("e.png", "PNG");
  temp.Write("f.txt", "x");
  const QJsonObject all = SiteObject(RunCli({u"--site", u"--json", temp.text()}));
  EXPECT_EQ(List(all, "unreferencedFiles"), (Strings{"e.png", "f.txt", "a/c.png", "a/d.bak"}))
      << "in the walk's order";
  const QJsonObject some =
      SiteObject(RunCli({u"--site", u"--json", u"--mask", u"*.png;*.bak", temp.text()}));
  EXPECT_EQ(List(some, "unreferencedFiles"), (Strings{"e.png", "a/c.png", "a/d.bak"}));
  EXPECT_EQ(List(some, "unlinkedPages"), (Strings{"a/orphan.htm"}));
}

// The same lists from one thread and from many, with the server warnings.
TEST(SiteRunnerTest, ListsDoNotDependOnTheThreads) {
  TempFolder temp;
  for (int f = 0; f < 12; ++f) {
    for (int p = 0; p < 25; ++p) {
      const std::string folder = "f" + std::to_string(f);
      const std::string next = "f" + std::to_string((f + 1) % 12);
      temp.Write(folder + "/p" + std::to_string(p) + ".html",
                 "<a href=\"../" + next + "/p" + std::to_string(p) + ".html\">n</a>\n"
                 "<img src=\"/img/shared.gif\"><img src=\"gone" + std::to_string(p % 3) +
                     ".gif\">\n");
    }
  }
  temp.Write("img/shared.gif", "GIF");
  const Result one = RunCli({u"--site", u"--json", u"--server-check", u"--jobs", u"1", temp.text()});
  const Result many = RunCli({u"--site", u"--json", u"--server-check", u"--jobs", u"7", temp.text()});
  EXPECT_EQ(one.status, 1);
  EXPECT_EQ(one.out, many.out);
  const QJsonObject site = SiteObject(one);
  EXPECT_EQ(List(site, "pages").size(), 300u);
  EXPECT_EQ(site.value("missingTargets").toArray().size(), 36);
  EXPECT_FALSE(site.value("serverWarnings").toArray().isEmpty());

  // Kept for a process that ends next, as the runner's own main keeps them,
  // the results and what the check worked with are the same, and go later.
  std::unique_ptr<Outcome> kept;
  std::ostringstream out, err;
  {
    hlc::testing::CurrentDirectoryGuard guard;
    EXPECT_EQ(Main({u"--site", u"--json", u"--server-check", u"--jobs", u"7", temp.text()}, out,
                   err, &kept),
              1);
  }
  EXPECT_EQ(out.str(), one.out);
  ASSERT_TRUE(kept);
  EXPECT_TRUE(kept->siteReport);
  EXPECT_TRUE(kept->siteCheckHeld);
  kept.reset();
}

// The text report names each missing target once, its places after it.
TEST(SiteRunnerTest, PlainReportGroupsByTarget) {
  TempFolder temp;
  temp.Write("index.html", "<img src=\"gone.gif\">\n<img src=\"gone.gif\">\n");
  temp.Write("about/index.html", "<img src=\"../gone.gif\">\n<a href=\"../index.html\">t</a>\n");
  const Result r = RunCli({u"--site", temp.text()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "サイトの一番上のフォルダ: " + Utf8FromText(temp.text()) + "\n"
            "アドレスのパス: /\n"
            "フォルダ 2、ページ 2\n"
            "\n"
            "不在ファイル (1 件、3 か所)\n"
            "  gone.gif\n"
            "    index.html 1, 2 行目、about/index.html 1 行目\n"
            "\n"
            "どのページからもリンクされていないファイル (0)\n"
            "\n"
            "ほかのページからリンクされていないページ (1)\n"
            "  about/index.html\n");
}

TEST(SiteRunnerTest, NothingMissingIsZeroAndTheCurrentFolderIsTheDefault) {
  TempFolder temp;
  temp.Write("index.html", "<a href=\"sub/\">sub</a>\n");
  temp.Write("sub/index.html", "<a href=\"../\">top</a>\n");
  CurrentDirectoryGuard guard;
  ChangeCurrentDirectory(temp.text());
  const Result r = RunCli({u"--site", u"--json"});
  EXPECT_EQ(r.status, 0) << r.out;
  const QJsonObject site = SiteObject(r);
  EXPECT_EQ(site.value("top").toString().toStdString(), Utf8FromText(CurrentDirectory()));
  EXPECT_EQ(Places(site, "missingTargets"), Strings{});
  EXPECT_EQ(List(site, "unlinkedPages"), Strings{});
  EXPECT_EQ(RunCli({u"--site", u"--server-check"}).status, 0);

  // A fragment that the folder's index page lacks breaks on the server
  // only: the site's status says so with the server check.
  temp.Write("index.html", "<a href=\"sub/#news\">sub</a>\n");
  EXPECT_EQ(RunCli({u"--site"}).status, 0);
  const Result checked = RunCli({u"--site", u"--json", u"--server-check"});
  EXPECT_EQ(checked.status, 1);
  EXPECT_EQ(Places(SiteObject(checked), "serverWarnings"), (Strings{"[3] sub/#news <- index.html:1"}));
}

TEST(SiteRunnerTest, TopThatIsNoFolderIsAFailure) {
  TempFolder temp;
  temp.Write("file.html", "x");
  for (const char* top : {"file.html", "none"}) {
    const Result r = RunCli({u"--site", temp.Join(top)});
    EXPECT_EQ(r.status, 2) << top;
    EXPECT_EQ(r.out, "") << top;
    EXPECT_NE(r.err.find("htmllinkcheck-cli: サイトの一番上のフォルダ "), std::string::npos) << r.err;
  }
}

// Usage mistakes name the option and exit 2 before anything is read.
TEST(SiteRunnerTest, UsageErrors) {
  struct Case {
    std::vector<Text> arguments;
    const char* message;
  };
  const Case cases[] = {
      {{u"--site", u"--site-path", u"shop/"}, "--site-path には「/」で始まり「/」で終わるパスを"},
      {{u"--site", u"--site-path", u"/shop"}, "--site-path には「/」で始まり「/」で終わるパスを"},
      {{u"--site", u"--site-path", u""}, "--site-path には「/」で始まり「/」で終わるパスを"},
      {{u"--site", u"--site-path", u"/a?b/"}, "--site-path には「/」で始まり「/」で終わるパスを"},
      {{u"--site", u"--site-path"}, "--site-path の後に値がありません。"},
      {{u"--site", u"--server-check", u"--site-top", u"."}, "--site と --site-top は一緒には"},
      {{u"--site", u"--search", u"x"}, "--search は --site と一緒には指定できません。"},
      {{u"--site", u"a", u"b"}, "フォルダは一つだけ指定できます: b"},
  };
  for (const Case& c : cases) {
    const Result r = RunCli(c.arguments);
    EXPECT_EQ(r.status, 2) << c.message;
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.err.starts_with(std::string("htmllinkcheck-cli: ") + c.message)) << r.err;
  }
  // A good path, "/" alone among them.
  TempFolder temp;
  temp.Write("index.html", "x");
  for (const Text& path : {Text(u"/"), Text(u"/shop/"), Text(u"/a/b/")}) {
    EXPECT_EQ(RunCli({u"--site", u"--site-path", path, temp.text()}).status, 0);
  }
}

TEST(SiteRunnerTest, HelpNamesTheSiteOptionsAndNoButton) {
  const Result r = RunCli({u"--help"});
  EXPECT_EQ(r.status, 0);
  for (const char* option : {"--site ", "--site-path パス", "--site-top フォルダ"}) {
    EXPECT_NE(r.out.find(option), std::string::npos) << option;
  }
  for (const char* button : {"①", "②", "③", "④"}) {
    EXPECT_EQ(r.out.find(button), std::string::npos) << button;
  }
}

}  // namespace
}  // namespace hlc::cli
