// The cache of external link results: kept for a day and then let go, read
// back by a second run that then asks no server, ignored with a recheck, and
// a damaged file ignored and replaced.
#include "external/result_cache.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "external/environment_guard.h"
#include "external/external_links.h"
#include "external/test_server.h"
#include "test_support/temp_folder.h"

namespace hlc::external {
namespace {

using hlc::testing::TempFolder;
using testing::Reply;
using testing::Request;
using testing::TestServer;

// Target, detail and moved address are given as UTF-8 and converted here, so the tests can write
// Japanese text as plain literals.
LinkResult Result(const char* target, LinkStatus status, long code, const char* detail = "",
                  const char* moved = "") {
  return {TextFromUtf8(target), status, code, TextFromUtf8(detail), TextFromUtf8(moved), false};
}

// Reads in binary so the bytes compare as they stand on disk; a file that cannot be opened gives
// an empty string.
std::string FileText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// One cache writes and a second one reads, so whatever the second finds must have come through the
// file and not from memory.
TEST(ExternalResultCacheTest, KeepsWhatLastsForItsTime) {
  TempFolder folder;
  // The folder is not created here: loading with no file present must not count as damage, and
  // saving must still succeed.
  const std::filesystem::path cacheFolder = folder.path() / "キャッシュ";
  // The last entry carries a tab, a backslash and a line break, which the file format itself uses
  // to separate and escape fields, so it comes back equal only if escaping works both ways.
  const std::vector<LinkResult> lasting = {
      Result("http://a.test/", LinkStatus::kOk, 200),
      Result("http://a.test/old", LinkStatus::kMoved, 200, "移転しました", "http://a.test/new"),
      Result("http://a.test/gone", LinkStatus::kBroken, 404, "ページがありません (404)"),
      Result("http://a.test/p#x\ty\\", LinkStatus::kFragmentMissing, 200, "行\nまたぎ"),
  };
  {
    ResultCache cache(cacheFolder);
    cache.Load();
    EXPECT_FALSE(cache.damaged());
    for (const LinkResult& r : lasting) cache.Put(r, 1000);
    cache.Put(Result("http://a.test/slow", LinkStatus::kSlow, 0), 1000);
    cache.Put(Result("http://a.test/down", LinkStatus::kUnreachable, 503), 1000);
    Text error;
    ASSERT_TRUE(cache.Save(error)) << Utf8FromText(error);
  }
  ResultCache again(cacheFolder);
  again.Load();
  EXPECT_FALSE(again.damaged());
  for (LinkResult expected : lasting) {
    // The age limit is inclusive: stored at 1000 and asked at 87400 the age is exactly 86400 and
    // the result is found, while one second later it is not.
    const auto found = again.Find(expected.target, 1000 + 86400, 86400);
    ASSERT_TRUE(found) << Utf8FromText(expected.target);
    // Find marks what it returns as cached, so the expected copy needs the same flag to compare
    // equal. The loop copies each element, which leaves the list itself unchanged.
    expected.fromCache = true;
    EXPECT_EQ(*found, expected);
    EXPECT_FALSE(again.Find(expected.target, 1000 + 86401, 86400));  // too old
  }
  // How the network was is asked again next time.
  EXPECT_FALSE(again.Find(u"http://a.test/slow", 1000, 86400));
  // Asked at the very time of storing, the age is 0, so only the status can be the reason for the
  // miss.
  EXPECT_FALSE(again.Find(u"http://a.test/down", 1000, 86400));
  // Only the cache file is left in its folder: no temporary file.
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(cacheFolder)) {
    ++files;
    EXPECT_EQ(entry.path().filename(), again.file().filename());
  }
  EXPECT_EQ(files, 1u);
}

// Each damaged file must be reported and yield nothing, yet leave the cache usable: a new result
// is stored and saved over it, and a second cache then loads without damage.
TEST(ExternalResultCacheTest, ADamagedFileIsIgnoredAndReplaced) {
  const std::string header = "htmllinkcheck external links 1\n";
  // An entry is six fields separated by tabs: time, status, code, target and two texts, both empty
  // here. The closing "end" line gives the number of entries.
  const std::string entry = "1000\t0\t200\thttp://a.test/\t\t\n";
  // Several of these contain an entry for a.test that would read on its own, such as the one where
  // "end 2" follows a single entry. The miss in Find therefore shows that a file is refused as a
  // whole, not line by line.
  const char* damages[] = {
      "\x01\x02garbage",
      "",  // empty
      "htmllinkcheck external links 1\n1000\t0\t200\thttp://a.test/\t\t\n",  // no end
      "htmllinkcheck external links 1\n1000\t0\t200\thttp://a.test/\t\t\nend 2\n",  // count
      "htmllinkcheck external links 1\n1000\t0\t200\thttp://a.test/\t\\q\t\nend 1\n",  // escape
      "htmllinkcheck external links 1\n1000\t4\t0\thttp://a.test/\t\t\nend 1\n",  // not lasting
      "htmllinkcheck external links 1\n1000\t0\t200\thttp://a.test/\t\t\nend 1\nmore",
      "htmllinkcheck external links 9\n1000\t0\t200\thttp://a.test/\t\t\nend 1\n",
  };
  for (const char* damage : damages) {
    SCOPED_TRACE(damage);
    TempFolder folder;
    {
      ResultCache cache(folder.path());
      // The stream is a temporary, closed at the end of the statement, so the bytes are in the
      // file before Load reads it.
      std::ofstream(cache.file(), std::ios::binary) << damage;
      cache.Load();
      EXPECT_TRUE(cache.damaged());
      EXPECT_FALSE(cache.Find(u"http://a.test/", 1000, 86400));
      cache.Put(Result("http://b.test/", LinkStatus::kOk, 200), 2000);
      Text error;
      ASSERT_TRUE(cache.Save(error));
    }
    ResultCache again(folder.path());
    again.Load();
    EXPECT_FALSE(again.damaged());
    EXPECT_TRUE(again.Find(u"http://b.test/", 2000, 86400));
  }
  // The well-formed file of the same lines reads.
  TempFolder folder;
  ResultCache cache(folder.path());
  // Shows that the header and entry used above are accepted as such, so the refusals come from
  // what was changed in them.
  std::ofstream(cache.file(), std::ios::binary) << header << entry << "end 1\n";
  cache.Load();
  EXPECT_FALSE(cache.damaged());
  EXPECT_TRUE(cache.Find(u"http://a.test/", 1000, 86400));
}

// A site of three pages' worth of links, against the test's own server.
class CachedRunTest : public ::testing::Test {
 protected:
  CachedRunTest()
      : server_([](const Request& r) {
          return r.path == "/gone" ? Reply{404, {}, ""} : Reply{200, {}, "ok"};
        }) {
    // Requests must go straight to the loopback server, whatever proxy the machine is set up with.
    options_.check.useProxy = false;
    options_.check.requestTimeoutMs = 5000;
    // A cache inside the temporary folder keeps runs apart from each other and from the user's own
    // cache.
    options_.cacheFolder = folder_.path() / "cache";
  }
  // Two of the three links are http and reach the server; the mailto link is never asked, which is
  // why the tests expect counts of 2. "/gone" is used in two places but requested once per run.
  std::vector<ExternalLink> Links() const {
    return {{TextFromUtf8(server_.Url("/ok")), {{u"a.html", 3}}, {}},
            {TextFromUtf8(server_.Url("/gone")), {{u"a.html", 4}, {u"b.html", 1}}, {}},
            {u"mailto:someone@example.org", {{u"b.html", 2}}, {}}};
  }

  TempFolder folder_;
  TestServer server_;
  ExternalOptions options_;
};

// The server's request list is never cleared, so the expected sizes are running totals: 2 after
// the first run, still 2 after the cached one, 4 after the recheck and 6 after the expired one.
TEST_F(CachedRunTest, ASecondRunAsksNoServerAndARecheckAsksAgain) {
  const ExternalReport first = CheckExternalLinks(Links(), options_);
  EXPECT_EQ(first.fetched, 2u);
  EXPECT_EQ(first.fromCache, 0u);
  EXPECT_EQ(server_.requests().size(), 2u);
  EXPECT_TRUE(AnyBroken(first));

  const ExternalReport second = CheckExternalLinks(Links(), options_);
  EXPECT_EQ(server_.requests().size(), 2u);  // nothing asked
  EXPECT_EQ(second.fetched, 0u);
  EXPECT_EQ(second.fromCache, 2u);
  // Must stop the test on a mismatch, since the loop indexes both lists by the first one's size.
  ASSERT_EQ(second.links.size(), first.links.size());
  for (std::size_t i = 0; i < first.links.size(); ++i) {
    EXPECT_EQ(second.links[i].result.status, first.links[i].result.status);
    EXPECT_EQ(second.links[i].uses, first.links[i].uses);
  }
  // A 404 taken from the cache still counts as broken, so a cached run gives the same verdict.
  EXPECT_TRUE(AnyBroken(second));

  options_.recheck = true;
  const ExternalReport third = CheckExternalLinks(Links(), options_);
  EXPECT_EQ(server_.requests().size(), 4u);
  EXPECT_EQ(third.fetched, 2u);
  EXPECT_EQ(third.fromCache, 0u);

  // Past its age a result is asked again.
  options_.recheck = false;
  // With a limit of -1 even a result of age 0 is too old, so expiry is tested without waiting.
  options_.maxAgeSeconds = -1;
  CheckExternalLinks(Links(), options_);
  EXPECT_EQ(server_.requests().size(), 6u);
}

// A result past its age is asked again and no longer kept: the file holds
// what a run may still take, not every address ever checked.
TEST_F(CachedRunTest, WhatNoRunTakesAnyMoreLeavesTheFile) {
  // Opening an output stream does not create folders, so the folder has to exist before the file
  // is planted.
  std::filesystem::create_directories(*options_.cacheFolder);
  // Used only to learn the file's path; it is never loaded or saved, so the run alone changes the
  // file.
  const ResultCache cache(*options_.cacheFolder);
  std::ofstream(cache.file(), std::ios::binary)
      << "htmllinkcheck external links 1\n1000\t0\t200\thttp://old.test/\t\t\nend 1\n";
  const ExternalReport report = CheckExternalLinks(Links(), options_);
  EXPECT_EQ(report.fetched, 2u);
  const std::string kept = FileText(cache.file());
  EXPECT_EQ(kept.find("http://old.test/"), std::string::npos) << kept;
  // The broken link's fresh result must be there, which shows that the file was rewritten with new
  // results and not just emptied.
  EXPECT_NE(kept.find(server_.Url("/gone")), std::string::npos) << kept;
}

TEST_F(CachedRunTest, ADamagedCacheFileIsReplacedByTheRun) {
  std::filesystem::create_directories(*options_.cacheFolder);
  ResultCache cache(*options_.cacheFolder);
  std::ofstream(cache.file(), std::ios::binary) << "not a cache";
  const ExternalReport report = CheckExternalLinks(Links(), options_);
  EXPECT_TRUE(report.cacheDamaged);
  EXPECT_EQ(report.fetched, 2u);
  EXPECT_TRUE(FileText(cache.file()).starts_with("htmllinkcheck external links 1\n"));
  // A further run served wholly from the cache proves that the replacement is readable, beyond
  // having the right first line.
  EXPECT_EQ(CheckExternalLinks(Links(), options_).fromCache, 2u);
  EXPECT_NE(Utf8FromText(ExternalLinksText(report)).find("作り直しました"), std::string::npos);
}

TEST_F(CachedRunTest, TheUsersCacheFolderComesFromTheEnvironment) {
#ifdef _WIN32
  testing::EnvironmentGuard guard("LOCALAPPDATA", folder_.path().string());
#else
  testing::EnvironmentGuard guard("XDG_CACHE_HOME", folder_.path().string());
#endif
  EXPECT_EQ(DefaultCacheFolder(), folder_.path() / "htmllinkcheck");
  // With no folder in the options the run has to fall back on the default one, which the guard has
  // pointed into the temporary folder.
  options_.cacheFolder.reset();
  CheckExternalLinks(Links(), options_);
  EXPECT_TRUE(std::filesystem::is_regular_file(folder_.path() / "htmllinkcheck" /
                                               ResultCache(DefaultCacheFolder()).file().filename()));
  EXPECT_EQ(CheckExternalLinks(Links(), options_).fromCache, 2u);
}

// Compares the whole text, so order and spacing count too. The heading counts the 2 http links,
// the working one is not listed, and the mailto link appears as not checked without adding to the
// problems.
TEST_F(CachedRunTest, TheTextNamesEachProblemWithEveryPlace) {
  const ExternalReport report = CheckExternalLinks(Links(), options_);
  const std::string text = Utf8FromText(ExternalLinksText(report));
  const std::string gone = server_.Url("/gone");
  EXPECT_EQ(text, "\n外部リンクの確認 (2 件、うち問題 1 件; この実行で確かめた 2 件、前回までの結果 0 件)\n"
                  "  " + gone + "\n"
                  "    [壊れている] ページがありません (404)\n"
                  "      a.html 4 行目、b.html 1 行目\n"
                  "  mailto:someone@example.org\n"
                  "    [調べていません] http と https のほかは確かめません\n"
                  "      b.html 2 行目\n");
}

}  // namespace
}  // namespace hlc::external
