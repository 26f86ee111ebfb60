#include "analysis/presence_cache.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "analysis/link_check.h"
#include "analysis/link_check_test_support.h"
#include "test_support/temp_folder.h"

namespace hlc {
namespace {

using testing::RecordingNotice;
using testing::TempFolder;

// Two folders of one site name the same picture by "../img/a.gif": the
// second run takes its presence from the first one's test, and its lists
// are those of a run of its own.
TEST(PresenceCacheTest, RunsOfOneSiteTestEachFileOnce) {
  TempFolder site;
  site.Write("one/p.htm", "<img src=\"../img/a.gif\"><img src=\"../img/none.gif\"><a href=\"../two\">");
  site.Write("two/q.htm", "<img src=\"../img/a.gif\"><img src=\"../img/none.gif\">");
  site.Write("img/a.gif", "GIF");
  PresenceCache cache;
  RecordingNotice notice;
  LinkResults first, second, alone;
  LinkCheckRun one(site.Join("one"), first, notice, 2);
  one.SharePresenceTests(&cache);
  one.CheckSelectedPages({{u"p.htm", true}});
  LinkCheckRun(site.Join("two"), alone, notice, 2).CheckSelectedPages({{u"q.htm", true}});

  // The picture goes; the shared answer stays, as the check takes the disk
  // not to change under it.
  std::filesystem::remove(site.path() / "img" / "a.gif");
  LinkCheckRun two(site.Join("two"), second, notice, 2);
  two.SharePresenceTests(&cache);
  two.CheckSelectedPages({{u"q.htm", true}});
  EXPECT_EQ(second.linkTargets, alone.linkTargets);
  EXPECT_EQ(second.missingTargets, alone.missingTargets);
  EXPECT_EQ(first.linkTargets, (std::vector<Text>{u"../img/a.gif", u"../two"}));

  EXPECT_FALSE(cache.Present(site.Join("img/a.gif"), true));  // files and folders apart
  EXPECT_TRUE(cache.Present(site.Join("two"), true));
  EXPECT_FALSE(cache.Present(site.Join("two"), false));
}

}  // namespace
}  // namespace hlc
