/*
 * Checks which folder FindSiteTop picks, on real folder trees built from a table. Each layout is
 * written into a fresh temporary folder that also serves as the home folder, and the search runs
 * three times: with plain paths, with the same paths spelled less tidily, and with hidden folders
 * passed. The two tests after the table cover a search without a home folder and the home folder
 * that the system reports.
 */
#include "cleanup/site_top.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/home_folder.h"
#include "test_support/special_files.h"
#include "test_support/temp_folder.h"

namespace hlc {
namespace {

using testing::TempFolder;

// One folder tree and the top expected for it. Paths are relative to the temporary home folder,
// and an empty `in` or `top` means that folder itself.
struct Layout {
  const char* name;
  std::vector<std::pair<std::string, std::string>> files;  // "/" between levels
  std::vector<std::string> hidden;                         // folders to hide
  std::string in;                                          // where the user is
  // Expected when a hidden folder ends the way. For "sites side by side" both sites/a and sites
  // have a subfolder with a page, and the lower one, sites/a, wins.
  std::string top;
  // Where the way goes on past hidden folders, when that top is another.
  std::optional<std::string> topPastHidden = std::nullopt;
};

// The temporary folder stands for the user's home folder: it is never the
// top, and the stray page some layouts put there is no part of the site.
const std::vector<Layout> kLayouts = {
    {"pictures beside the top page",
     {{"site/index.html", "<img src=\"img/logo.gif\">"}, {"site/img/logo.gif", "GIF"}},
     {},
     "site/img",
     "site"},
    {"no page at the top, one in a section",
     {{"site/about/index.html", "<img src=\"../img/logo.gif\">"}, {"site/img/logo.gif", "GIF"}},
     {},
     "site/img",
     "site"},
    {"a section deep down, no page in the folders between",
     {{"site/event/2015/june/index.html",
       "<img src=\"resource/x.jpg\"><img src=\"../../../img/y.gif\">"},
      {"site/index.html", "<img src=\"event/2015/june/resource/z.jpg\">"},
      {"site/event/2015/june/resource/x.jpg", "JPG"},
      {"site/event/2015/june/resource/z.jpg", "JPG"},
      {"site/img/y.gif", "GIF"}},
     {},
     "site/event/2015/june/resource",
     "site"},
    {"a link from the server's root",
     {{"site/index.html", "<img src=\"/img/logo.gif\">"}, {"site/img/logo.gif", "GIF"}},
     {},
     "site/img",
     "site"},
    {"the folder itself holds the top page",
     {{"site/index.htm", ""}, {"site/img/logo.gif", "GIF"}},
     {},
     "site",
     "site"},
    {"a page in any letter case",
     {{"site/INDEX.HTM", ""}, {"site/img/logo.gif", "GIF"}},
     {},
     "site/img",
     "site"},
    {"a stray page in the home folder",
     {{"saved.html", ""}, {"site/index.html", ""}, {"site/img/logo.gif", "GIF"}},
     {},
     "site/img",
     "site"},
    {"sites side by side, this one without a top page",
     {{"sites/a/about/index.html", ""},
      {"sites/a/img/logo.gif", "GIF"},
      {"sites/b/index.html", ""}},
     {},
     "sites/a/img",
     "sites/a"},
    {"a section page two levels above the pictures",
     {{"site/about/index.html", ""}, {"site/img/thumbs/logo.gif", "GIF"}},
     {},
     "site/img/thumbs",
     "site"},
    {"no page anywhere",
     {{"pictures/2015/a.jpg", "JPG"}, {"pictures/notes.txt", "text"}},
     {},
     "pictures/2015",
     "pictures"},
    {"a page right in the home folder, nothing on the way",
     {{"saved.html", ""}, {"img/thumbs/logo.gif", "GIF"}},
     {},
     "img/thumbs",
     "img"},
    {"a page in the home folder does not outrank one on the way",
     {{"index.html", ""}, {"site/about/index.html", ""}, {"site/img/logo.gif", "GIF"}},
     {},
     "site/img",
     "site"},
    {"the home folder itself",
     {{"index.html", ""}, {"img/logo.gif", "GIF"}},
     {},
     "",
     ""},
    {"not above a hidden folder",
     {{"site/index.html", ""}, {"site/.cache/img/logo.gif", "GIF"}},
     {"site/.cache"},
     "site/.cache/img",
     "site/.cache",
     "site"},
    {"a hidden folder with a page is a top",
     {{"site/index.html", ""}, {"site/.draft/index.html", ""}, {"site/.draft/img/a.gif", "GIF"}},
     {"site/.draft"},
     "site/.draft/img",
     "site/.draft",
     "site"},
    {"a page in a hidden subfolder does not count",
     {{"sites/a/.old/index.html", ""}, {"sites/a/img/logo.gif", "GIF"}},
     {"sites/a/.old"},
     "sites/a/img",
     "sites"},
    {"pages only two levels down in a side folder",
     {{"site/pages/ja/index.html", "<img src=\"../../images/2020/x.gif\">"},
      {"site/images/2020/x.gif", "GIF"}},
     {},
     "site/images/2020",
     "site"},
};

// Keeps the empty path apart, so that the home folder is given exactly as the temporary folder
// spells it.
Text In(const TempFolder& home, const std::string& relative) {
  return relative.empty() ? home.text() : home.Join(relative);
}

TEST(FindSiteTopTest, Layouts) {
  for (const Layout& layout : kLayouts) {
    SCOPED_TRACE(layout.name);
    // Made anew for each layout, so that pages of an earlier one cannot change the result.
    TempFolder home;
    for (const auto& [file, bytes] : layout.files) home.Write(file, bytes);
    home.MakeFolder(layout.in.empty() ? "." : layout.in);
    // Hidden only after the files are written. The table's hidden names also begin with a dot,
    // which is what hides a folder on POSIX.
    for (const std::string& folder : layout.hidden) {
      testing::HideFile(home.path() / folder);
    }
    // Hidden folders end the way by default. From site/.cache/img the way holds img and .cache,
    // then stops because site does not list .cache; with no page found, the highest folder on the
    // way, .cache, is the top.
    EXPECT_EQ(Utf8FromText(FindSiteTop(In(home, layout.in), home.text())),
              Utf8FromText(In(home, layout.top)));
    // A trailing separator or a "." changes nothing.
    EXPECT_EQ(Utf8FromText(FindSiteTop(In(home, layout.in) + PathSeparator() + u"." +
                                           PathSeparator(),
                                       home.text() + PathSeparator())),
              Utf8FromText(In(home, layout.top)));
    // Layouts without a `topPastHidden` must give the same top both ways. Passing hidden folders
    // changes only the way up: a page in a hidden subfolder still does not count, so the layout
    // with sites/a/.old expects "sites" here too.
    EXPECT_EQ(Utf8FromText(FindSiteTop(In(home, layout.in), home.text(), HiddenOnTheWay::kPassed)),
              Utf8FromText(In(home, layout.topPastHidden.value_or(layout.top))));
  }
}

// Without a home folder the way goes up to the volume's root; above the
// temporary folder the test cannot say what is there, but never below it.
TEST(FindSiteTopTest, WithoutHomeStillFindsTheSite) {
  TempFolder above;
  above.Write("site/index.html", "");
  above.MakeFolder("site/img");
  // An empty home means none, so folders above the temporary one are on the way too, and a page
  // there may rightly win.
  const Text top = FindSiteTop(above.Join("site/img"), u"");
  const Text site = above.Join("site");
  // True when `top` is `site` or a leading part of it. Were it site/img, substr would stop at the
  // end of `site` and the two would differ.
  EXPECT_EQ(Utf8FromText(site.substr(0, top.size())), Utf8FromText(top));
}

TEST(UserHomeFolderTest, IsAnAbsoluteFolderThatIsThere) {
  const Text home = UserHomeFolder();
  // Must come first: an empty text is a prefix of any path, so the next check would pass on it.
  ASSERT_FALSE(home.empty());
  // A prefix test, as rfind from position 0 can match only at the start. A relative home would
  // fail, since its absolute form begins with something else.
  EXPECT_EQ(Utf8FromText(AbsolutePath(home)).rfind(Utf8FromText(home), 0), 0u)
      << Utf8FromText(home);
  EXPECT_TRUE(FolderIsPresent(home)) << Utf8FromText(home);
}

}  // namespace
}  // namespace hlc
