// The parallel link check and search against the one-thread ones: generated
// sites with every kind of link, missing and unreadable pages and style
// sheets, checked several times with 1, 2 and 8 threads; the lists, the
// notices and the failure must be the same to the byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "analysis/link_check.h"
#include "analysis/link_check_test_support.h"
#include "analysis/text_search.h"
#include "platform/error.h"
#include "test_support/temp_folder.h"

namespace hlc {
namespace {

using testing::RecordingNotice;
using testing::T;
using testing::TempFolder;
using Rows = std::vector<Text>;

// splitmix64: the same site for the same seed on every system.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  unsigned Below(unsigned n) {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return static_cast<unsigned>((z ^ (z >> 31)) % n);
  }

 private:
  std::uint64_t state_;
};

struct SiteShape {
  std::uint64_t seed;
  int pages;
  bool missingPages;       // listed pages that are not there
  bool manyTargetsPage;    // a page of more targets than a worker keeps
};

// A site of pages that link pictures (there or not), each other, anchors,
// style sheets with "&" pieces (one of them missing) and odd values; pages
// in UTF-8 with the marker, in Shift_JIS and in ASCII.
class GeneratedSite {
 public:
  explicit GeneratedSite(const SiteShape& shape) {
    Random random(shape.seed);
    for (int i = 0; i < 30; ++i) site_.Write("img/" + std::to_string(i) + ".gif", "GIF");
    site_.Write("css/a.css", "x&img/1.gif#&img/gone.gif#&#top#&..\\img/2.gif#&tail");
    site_.Write("css/b.css", "&&img/3.gif#a&");
    const std::string links[] = {
        "src=\"img/@.gif\"",      "src=\"img/gone@.gif\"",     "href=\"p@.htm\"",
        "href=\"#top\"",          "href=\"#sec@\"",             "href=\"css/a.css\"",
        "href=\"css/b.css\"",     "href=\"css/gone.css\"",      "href=\"p@.htm###x\"",
        "href=\"a&&&img/@.gif\"", "background=\"img/@.gif\"",   "onmouseover=\"s(this,'img/@.gif')\"",
        "src=\"\"",               "href=\"../img/@.gif\"",      "src=\"img/\"",
        "<a name=\"sec@\">",      "href=\"x..img/@.gif\"",      "src=\"img/@.gif?v=1\"",
    };
    for (int p = 0; p < shape.pages; ++p) {
      const std::string name = "p" + std::to_string(p) + ".htm";
      std::string html;
      const unsigned kind = random.Below(3);
      if (kind == 0) html += "<meta charset=\"UTF-8\">\xE6\x97\xA5\n";
      if (kind == 1) html += "<p>\x93\xFA\x96\x7B</p>\r\n";  // Shift_JIS
      if (random.Below(2) == 0) html += "<a name=\"top\">\n";
      const unsigned count = 5 + random.Below(40);
      for (unsigned l = 0; l < count; ++l) {
        std::string link = links[random.Below(sizeof links / sizeof links[0])];
        const std::string number = std::to_string(random.Below(shape.pages + 5));
        if (std::size_t at = link.find('@'); at != std::string::npos) link.replace(at, 1, number);
        html += link + (random.Below(4) == 0 ? "\n" : " ");
      }
      if (shape.manyTargetsPage && p == shape.pages / 2) {
        for (int t = 0; t < 70000; ++t) {
          html += t % 3 == 0 ? "src=\"img/1.gif\"" : t % 3 == 1 ? "src=\"#top\"" : "src=\"no.gif\"";
        }
      }
      site_.Write(name, html);
      pages_.push_back({T(name), random.Below(8) != 0});
      if (shape.missingPages && random.Below(6) == 0) {
        pages_.push_back({T("gone" + std::to_string(p) + ".htm"), true});
      }
    }
  }

  const TempFolder& folder() const { return site_; }
  std::vector<PageItem>& pages() { return pages_; }

 private:
  TempFolder site_;
  std::vector<PageItem> pages_;
};

// Everything a run shows: the seven lists, the notices, the failure.
struct Shown {
  std::vector<Rows> lists;
  Rows notices;
  std::optional<Text> failure;
  bool operator==(const Shown&) const = default;
};

Shown CheckWith(const GeneratedSite& site, const std::vector<PageItem>& pages, unsigned jobs) {
  LinkResults results;
  RecordingNotice notice;
  LinkCheckRun run(site.folder().text(), results, notice, jobs);
  Shown shown;
  try {
    run.CheckSelectedPages(pages);
  } catch (const PlatformError& e) {
    shown.failure = e.message();
  }
  shown.lists = {results.linkTargets,    results.linkedPages,      results.linkedMwFiles,
                 results.linkedOtherFiles, results.missingTargets, results.pagesWithMissing,
                 results.pageCharsets};
  shown.notices = notice.events;
  return shown;
}

Shown SearchWith(const GeneratedSite& site, const std::vector<PageItem>& pages,
                 const Text& text, unsigned jobs) {
  Shown shown;
  Rows hits;
  try {
    SearchSelectedPages(site.folder().text(), pages, text, hits, jobs);
  } catch (const PlatformError& e) {
    shown.failure = e.message();
  }
  shown.lists = {hits};
  return shown;
}

// Runs `run` with one thread, then several times with 2 and 8, and
// compares; gives the one-thread result.
template <typename Run>
Shown ExpectSameWithEveryThreadCount(Run run) {
  const Shown alone = run(1u);
  for (int round = 0; round < 3; ++round) {
    for (unsigned jobs : {2u, 8u}) {
      EXPECT_TRUE(run(jobs) == alone) << jobs << " threads, round " << round;
    }
  }
  return alone;
}

class ParallelCheckTest : public ::testing::TestWithParam<SiteShape> {};

TEST_P(ParallelCheckTest, SameListsNoticesAndSearchAsOneThread) {
  GeneratedSite site(GetParam());
  const Shown alone = ExpectSameWithEveryThreadCount(
      [&](unsigned jobs) { return CheckWith(site, site.pages(), jobs); });
  EXPECT_FALSE(alone.failure);
  EXPECT_FALSE(alone.lists[0].empty());
  EXPECT_FALSE(alone.lists[4].empty());
  EXPECT_EQ(!alone.notices.empty(), GetParam().missingPages);
  if (GetParam().manyTargetsPage) {
    // Filed by the calling thread's own scan of that page, one row each.
    const Rows& missing = alone.lists[4];
    EXPECT_GE(std::count(missing.begin(), missing.end(), Text(u"no.gif")), 23333);
  }

  for (const char* text : {"img/1.gif", "\xE6\x97\xA5", ""}) {
    const Shown search = ExpectSameWithEveryThreadCount(
        [&](unsigned jobs) { return SearchWith(site, site.pages(), T(text), jobs); });
    if (!search.failure) {
      EXPECT_EQ(search.lists[0].back(), kSearchEndLine);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sites, ParallelCheckTest,
                         ::testing::Values(SiteShape{1, 60, false, false},
                                           SiteShape{2, 80, true, false},
                                           SiteShape{3, 40, true, true}));

// A page that cannot be read stops the run where it stands: the pages
// before it filed, nothing of it or of the pages after it.
TEST(ParallelCheckFailureTest, UnreadablePageStopsWhereOneThreadStopsPosix) {
  GeneratedSite site({4, 60, true, false});
  std::vector<PageItem> pages = site.pages();
  // A link to itself passes the presence test but cannot be opened.
  std::filesystem::create_symlink("loop.htm", site.folder().path() / "loop.htm");
  const std::size_t at = pages.size() / 2;
  pages.insert(pages.begin() + static_cast<std::ptrdiff_t>(at), {u"loop.htm", true});

  const Shown alone =
      ExpectSameWithEveryThreadCount([&](unsigned jobs) { return CheckWith(site, pages, jobs); });
  ASSERT_TRUE(alone.failure);
  const std::vector<PageItem> before(pages.begin(), pages.begin() + static_cast<std::ptrdiff_t>(at));
  const Shown first = CheckWith(site, before, 1);
  EXPECT_TRUE(alone.lists == first.lists);
  EXPECT_EQ(alone.notices, first.notices);

  // The search stops at a missing page too: here only the unreadable one.
  std::vector<PageItem> present, presentBefore;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    if (pages[i].name.starts_with(u"gone")) continue;
    present.push_back(pages[i]);
    if (i < at) presentBefore.push_back(pages[i]);
  }
  const Shown search = ExpectSameWithEveryThreadCount(
      [&](unsigned jobs) { return SearchWith(site, present, u"img", jobs); });
  ASSERT_TRUE(search.failure);
  Shown searchBefore = SearchWith(site, presentBefore, u"img", 1);
  ASSERT_FALSE(searchBefore.failure);
  searchBefore.lists[0].pop_back();  // the stopped search has no "---end---"
  EXPECT_EQ(search.lists, searchBefore.lists);
}

// The style sheets that a run could not read are those of the pages it
// filed, in the order of their href values, however the run ends: a page
// after the one where it ends was never checked, on one thread or on many.
TEST(ParallelCheckFailureTest, UnreadableSheetsAreThoseOfFiledPagesPosix) {
  TempFolder site;
  // Links to themselves: they are there but cannot be opened.
  for (const char* name : {"loop.htm", "first.css", "second.css", "later.css"}) {
    std::filesystem::create_symlink(name, site.path() / name);
  }
  site.Write("a.htm", "<link href=\"second.css\"><link href=\"first.css\">");
  std::vector<PageItem> later;
  for (int p = 0; p < 40; ++p) {
    const std::string name = "p" + std::to_string(p) + ".htm";
    site.Write(name, "<link href=\"first.css\"><link href=\"later.css\">");
    later.push_back({T(name), true});
  }
  const Text loops = u" は開けません。 シンボリックリンクが循環しているか、深すぎます ";
  const Rows expected = {u"ファイル " + site.Join("first.css") + loops,
                         u"ファイル " + site.Join("second.css") + loops};

  struct EndAfterFirstPage : RunPulse {
    bool KeepGoing() override { return false; }
  };
  for (const bool endedByPulse : {false, true}) {
    std::vector<PageItem> pages = {{u"a.htm", true}};
    if (!endedByPulse) pages.push_back({u"loop.htm", true});
    pages.insert(pages.end(), later.begin(), later.end());
    for (int round = 0; round < 3; ++round) {
      for (unsigned jobs : {1u, 8u}) {
        LinkResults results;
        RecordingNotice notice;
        EndAfterFirstPage pulse;
        LinkCheckRun run(site.text(), results, notice, jobs);
        if (endedByPulse) run.PulseBetweenPages(&pulse);
        bool stopped = false;
        try {
          run.CheckSelectedPages(pages);
        } catch (const PlatformError&) {
          stopped = true;
        }
        EXPECT_NE(stopped, endedByPulse);
        EXPECT_EQ(run.UnreadableStyleSheets(), expected)
            << jobs << " threads, " << (endedByPulse ? "ended by the pulse" : "stopped by a page");
      }
    }
  }
}

}  // namespace
}  // namespace hlc
