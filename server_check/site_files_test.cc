/*
 * Checks that SiteFiles::Find gives the same answers whether the folder is listed on demand, ahead
 * on a thread, or while several threads ask. One table of expected answers is run against a small
 * folder written to disk. The folder has to be written before the first lookup, because listings
 * and answers are kept once made. The last tests cover destruction soon after ListAhead and a
 * folder that does not exist.
 */
#include "server_check/site_files.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "platform/text.h"
#include "test_support/temp_folder.h"

namespace hlc {
namespace {

using hlc::testing::TempFolder;

struct Expected {
  const char16_t* path;
  bool found;
  bool isFolder;
  const char16_t* otherCase;  // null: none
};

// What the server finds in the folder that MakeSite writes.
const Expected kAnswers[] = {
    {u"index.html", true, false, nullptr},
    {u"Index.HTML", false, false, u"index.html"},
    {u"img/", true, true, nullptr},
    {u"img", true, true, nullptr},  // answered with a redirect
    {u"IMG/Logo.gif", false, false, u"img/Logo.gif"},
    {u"img/Logo.gif", true, false, nullptr},
    {u"missing.gif", false, false, nullptr},
    {u"img/missing/", false, false, nullptr},
};

// "IMG/Logo.gif" differs at the folder level, so the search must go on inside "img" as spelled on
// disk to find the file.
void MakeSite(const TempFolder& site) {
  site.Write("index.html", "<p>top</p>");
  site.Write("img/Logo.gif", "GIF89a");
}

void ExpectAnswer(SiteFiles& files, const Expected& expected) {
  SCOPED_TRACE(Utf8FromText(expected.path));
  const SiteFiles::Lookup& got = files.Find(expected.path);
  EXPECT_EQ(got.found, expected.found);
  EXPECT_EQ(got.isFolder, expected.isFolder);
  if (expected.otherCase) {
    // Leaves this function before the null pointer is read; the caller's loop goes on to the next
    // row.
    ASSERT_NE(got.otherCase, nullptr);
    EXPECT_EQ(*got.otherCase, Text(expected.otherCase));
  } else {
    EXPECT_EQ(got.otherCase, nullptr);
  }
}

TEST(SiteFilesTest, ListedAheadOrOnDemandTheAnswersAreTheSame) {
  TempFolder site;
  MakeSite(site);
  for (const bool ahead : {false, true}) {
    SCOPED_TRACE(ahead ? "listed ahead" : "listed on demand");
    // A new object for each way, or the second pass would only read answers kept from the first.
    SiteFiles files(site.text());
    if (ahead) files.ListAhead();
    for (const Expected& expected : kAnswers) ExpectAnswer(files, expected);
  }
}

TEST(SiteFilesTest, LookupsWhileTheFolderIsListedAheadWaitForTheListing) {
  TempFolder site;
  MakeSite(site);
  for (int round = 0; round < 20; ++round) {
    SiteFiles files(site.text());
    files.ListAhead();
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
      readers.emplace_back([&files] {
        for (const Expected& expected : kAnswers) ExpectAnswer(files, expected);
      });
    }
    // Joined before `files` goes out of scope, since the readers hold a reference to it.
    for (std::thread& reader : readers) reader.join();
  }
}

TEST(SiteFilesTest, GoneBeforeTheListingAheadEnds) {
  TempFolder site;
  MakeSite(site);
  for (int round = 0; round < 20; ++round) {
    auto files = std::make_unique<SiteFiles>(site.text());
    files->ListAhead();
    files->ListAhead();  // a second time starts nothing more
    // The destructor joins the listing thread, which still uses the object's tables.
    files.reset();
  }
}

TEST(SiteFilesTest, AFolderThatCannotBeListedServesNothing) {
  TempFolder site;
  SiteFiles files(site.Join("gone"));
  files.ListAhead();
  EXPECT_FALSE(files.Find(u"index.html").found);
  // The empty path is answered before any listing is read, so it is found even here.
  EXPECT_TRUE(files.Find(u"").found);
}

}  // namespace
}  // namespace hlc
