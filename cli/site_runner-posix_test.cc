// The walk of a site through symbolic links and hidden folders, as --site
// reports it.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli/runner_test_support.h"
#include "test_support/temp_folder.h"
#include "test_support/unprivileged_user.h"

namespace hlc::cli {
namespace {

using hlc::testing::TempFolder;
using testing::Result;
using testing::RunCli;
using Strings = std::vector<std::string>;

QJsonObject SiteObject(const Result& r) {
  const QJsonDocument document =
      QJsonDocument::fromJson(QByteArray(r.out.data(), static_cast<qsizetype>(r.out.size())));
  EXPECT_TRUE(document.isObject()) << r.out << r.err;
  return document.object().value("site").toObject();
}

Strings List(const QJsonObject& site, const char* key) {
  Strings list;
  for (const QJsonValue& v : site.value(key).toArray()) list.push_back(v.toString().toStdString());
  return list;
}

Strings MissingTargets(const QJsonObject& site) {
  Strings list;
  for (const QJsonValue& v : site.value("missingTargets").toArray()) {
    list.push_back(v.toObject().value("target").toString().toStdString());
  }
  return list;
}

// A link to a folder outside the top is not walked, a link back up is walked
// once, and the pages of a folder reached twice are read once.
TEST(SiteWalkPosix, SymbolicLinksToFolders) {
  TempFolder temp;
  temp.Write("site/index.html", "<img src=\"img/a.gif\">\n<img src=\"out/x.gif\">\n");
  temp.Write("site/img/a.gif", "GIF");
  temp.Write("site/img/b.gif", "GIF");
  temp.Write("outside/page.html", "<img src=\"x.gif\">\n");
  temp.Write("outside/x.gif", "GIF");
  std::filesystem::create_directory_symlink("../outside", temp.path() / "site/out");
  std::filesystem::create_directory_symlink("..", temp.path() / "site/img/loop");
  const Result r = RunCli({u"--site", u"--json", temp.Join("site")});
  const QJsonObject site = SiteObject(r);
  EXPECT_EQ(List(site, "pages"), (Strings{"index.html"})) << r.out;
  for (const std::string& folder : List(site, "folders")) {
    EXPECT_EQ(folder.find("out"), std::string::npos) << folder;
    EXPECT_EQ(folder.find("loop/"), std::string::npos) << folder;
  }
  EXPECT_EQ(List(site, "unreferencedFiles"), (Strings{"img/b.gif"})) << r.out;
  // What lies outside the top is not the site's: not checked as a file of it.
  EXPECT_EQ(MissingTargets(site), Strings{}) << r.out;
}

TEST(SiteWalkPosix, HiddenFoldersAreSkippedAndCounted) {
  TempFolder temp;
  temp.Write("index.html", "<img src=\"a.gif\">\n");
  temp.Write("a.gif", "GIF");
  temp.Write(".git/page.html", "<img src=\"gone.gif\">\n");
  temp.Write(".git/objects/x.png", "PNG");
  temp.Write("sub/.cache/y.png", "PNG");
  const Result r = RunCli({u"--site", u"--json", temp.text()});
  EXPECT_EQ(r.status, 0) << r.out;
  const QJsonObject site = SiteObject(r);
  EXPECT_EQ(List(site, "folders"), (Strings{"", "sub"}));
  EXPECT_EQ(site.value("hiddenFoldersSkipped").toInt(), 2);
  EXPECT_EQ(List(site, "pages"), (Strings{"index.html"}));
  EXPECT_EQ(List(site, "unreferencedFiles"), Strings{});

  const Result plain = RunCli({u"--site", temp.text()});
  EXPECT_NE(plain.out.find("フォルダ 2 (隠しフォルダ 2 は飛ばしました)、ページ 1\n"), std::string::npos)
      << plain.out;
}

// A folder that cannot be listed is named, and the check is not the whole
// site's. Root lists every folder: the run is an ordinary user's, in a child
// process.
TEST(SiteWalkPosix, UnreadableFolderIsAFailure) {
  TempFolder temp;
  temp.Write("index.html", "<img src=\"a.gif\">\n");
  temp.Write("a.gif", "GIF");
  temp.Write("locked/x.html", "x");
  std::filesystem::permissions(temp.path() / "locked", std::filesystem::perms::owner_exec |
                                                           std::filesystem::perms::group_exec |
                                                           std::filesystem::perms::others_exec);
  const hlc::testing::UnprivilegedRun run = hlc::testing::RunUnprivileged([&] {
    std::ostringstream out, err;
    const int status = Main({u"--site", u"--json", temp.text()}, out, err);
    return std::to_string(status) + '\0' + out.str() + '\0' + err.str();
  });
  std::filesystem::permissions(temp.path() / "locked", std::filesystem::perms::owner_all);
  if (!run.whyNot.empty()) GTEST_SKIP() << run.whyNot;
  ASSERT_TRUE(run.output);
  const std::string& text = *run.output;
  const std::size_t first = text.find('\0'), second = text.find('\0', first + 1);
  const Result r{std::stoi(text.substr(0, first)), text.substr(first + 1, second - first - 1),
                 text.substr(second + 1)};
  EXPECT_EQ(r.status, 2);
  const Strings errors = List(SiteObject(r), "errors");
  ASSERT_EQ(errors.size(), 1u) << r.out;
  EXPECT_NE(errors[0].find("locked"), std::string::npos) << errors[0];
  EXPECT_NE(r.err.find("htmllinkcheck-cli: "), std::string::npos);
  EXPECT_EQ(List(SiteObject(r), "pages"), (Strings{"index.html"}));
}

}  // namespace
}  // namespace hlc::cli
