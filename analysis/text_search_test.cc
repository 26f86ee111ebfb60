/*
 * Searches four small pages on disk and compares whole hit lists, end line included. The fixture's
 * helper starts from a list with a stale entry, so its comparisons also show that the search
 * empties the list first. The failure test calls the search directly, since it needs the list
 * after the exception.
 */
#include "analysis/text_search.h"

#include <gtest/gtest.h>

#include "platform/error.h"
#include "test_support/temp_folder.h"

namespace hlc {
namespace {

using testing::TempFolder;
using Rows = std::vector<Text>;

class TextSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    site_.Write("a.htm", "<title>abc</title> abc abc");
    site_.Write("b.htm", "ABC <!-- only in markup: xyz -->");
    site_.Write("c.htm", "<meta charset=UTF-8>\xE6\x97\xA5\xE6\x9C\xAC");
    // The length is passed because a plain literal would end at the NUL: 6 + 1 + 3 = 10
    // characters, with "abc" behind the NUL.
    site_.Write("d.htm", std::string("before\0abc", 10));
  }
  Rows Search(const Text& text, const std::vector<PageItem>& pages) {
    Rows hits = {u"left over"};
    SearchSelectedPages(site_.text(), pages, text, hits);
    return hits;
  }
  std::vector<PageItem> All() {
    return {{u"a.htm", true}, {u"b.htm", true}, {u"c.htm", true}, {u"d.htm", true}};
  }
  TempFolder site_;
};

TEST_F(TextSearchTest, HitsInListOrderEachOnceThenTheEndLine) {
  EXPECT_EQ(Search(u"abc", All()), (Rows{u"a.htm", u"---end---"}));  // case counts; NUL ends d.htm
  EXPECT_EQ(Search(u"xyz", All()), (Rows{u"b.htm", u"---end---"}));
  EXPECT_EQ(Search(u"日本", All()), (Rows{u"c.htm", u"---end---"}));
  EXPECT_EQ(Search(u"<", All()), (Rows{u"a.htm", u"b.htm", u"c.htm", u"---end---"}));
}

TEST_F(TextSearchTest, EmptyTextOrNoSelectionListsNothing) {
  EXPECT_EQ(Search(u"", All()), (Rows{u"---end---"}));
  // With nothing selected the thread count is min(jobs, 0) = 0, and the end line is still added.
  EXPECT_EQ(Search(u"abc", {{u"a.htm", false}}), (Rows{u"---end---"}));
}

TEST_F(TextSearchTest, MissingPageStopsTheSearchKeepingEarlierHits) {
  Rows hits;
  // "ABC" stands in b.htm, after the missing page, and not in a.htm, where case differs; a hit
  // here would mean the list ran past the failure.
  EXPECT_THROW(SearchSelectedPages(site_.text(),
                                   {{u"a.htm", true}, {u"gone.htm", true}, {u"b.htm", true}},
                                   u"ABC", hits),
               PlatformError);
  EXPECT_TRUE(hits.empty());
  EXPECT_THROW(SearchSelectedPages(site_.text(), {{u"a.htm", true}, {u"gone.htm", true}}, u"abc", hits),
               PlatformError);
  EXPECT_EQ(hits, (Rows{u"a.htm"}));
}

}  // namespace
}  // namespace hlc
