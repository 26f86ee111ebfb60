#include "analysis/style_sheets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "test_support/temp_folder.h"

namespace hlc {
namespace {

using testing::TempFolder;

TEST(StyleSheetsTest, EachSheetIsReadOncePerRun) {
  TempFolder site;
  site.Write("site.css", "x&a.gif#&b.gif#&tail");
  StyleSheets sheets(site.text());
  EXPECT_EQ(*sheets.Expansion(u"site.css"), u"&&&&&&a.gif&&&b.gif");
  // A later link to it gets what the first reading gave.
  site.Write("site.css", "c.gif#&");
  EXPECT_EQ(*sheets.Expansion(u"site.css"), u"&&&&&&a.gif&&&b.gif");
  // Another spelling is another sheet; a new run reads again.
  EXPECT_EQ(*sheets.Expansion(u"./site.css"), u"&&&c.gif");
  sheets.Clear();
  EXPECT_EQ(*sheets.Expansion(u"site.css"), u"&&&c.gif");
  // A sheet that cannot be read gives no names, every time.
  EXPECT_EQ(*sheets.Expansion(u"gone.css"), u"");
  site.Write("gone.css", "d.gif#&");
  EXPECT_EQ(*sheets.Expansion(u"gone.css"), u"");
}

// Why a sheet that is there cannot be read is told to every caller that
// links it, not only to the first one, which read it; a sheet that is not
// there, or that was read, tells nothing.
TEST(StyleSheetsTest, EveryCallerHearsWhySheetCannotBeReadPosix) {
  TempFolder site;
  std::filesystem::create_symlink("loop.css", site.path() / "loop.css");
  site.Write("site.css", "a.gif#&");
  StyleSheets sheets(site.text());
  StyleSheetFailures first, second, none;
  EXPECT_EQ(*sheets.Expansion(u"loop.css", &first), u"");
  EXPECT_EQ(*sheets.Expansion(u"loop.css", &second), u"");
  const StyleSheetFailures expected = {
      {u"loop.css", u"ファイル " + site.Join("loop.css") +
                        u" は開けません。 シンボリックリンクが循環しているか、深すぎます "}};
  EXPECT_EQ(first, expected);
  EXPECT_EQ(second, expected);
  EXPECT_EQ(*sheets.Expansion(u"site.css", &none), u"&&&a.gif");
  EXPECT_EQ(*sheets.Expansion(u"site.css", &none), u"&&&a.gif");
  EXPECT_EQ(*sheets.Expansion(u"gone.css", &none), u"");
  EXPECT_TRUE(none.empty());
}

// A sheet's href keeps its "..", which climbs by the text as on Windows:
// over a level that is not there, and over a symbolic link to a folder
// elsewhere to the sheet beside the link, not to the one beside its target.
TEST(StyleSheetsTest, DotDotInTheValueClimbsByTheTextPosix) {
  TempFolder site;
  site.Write("site.css", "a.gif#&");
  site.Write("elsewhere/site.css", "b.gif#&");
  site.MakeFolder("elsewhere/deep");
  std::filesystem::create_symlink(site.path() / "elsewhere" / "deep", site.path() / "link");
  for (const char16_t* value :
       {u"nope\\..\\site.css", u"nope/../site.css", u"link\\..\\site.css"}) {
    EXPECT_EQ(ExpandStyleSheet(site.text(), value), u"&&&a.gif") << Utf8FromText(value);
  }
}

TEST(StyleSheetsTest, HugeSheetIsReadAgainRatherThanKept) {
  TempFolder site;
  site.Write("big.css", std::string(300000, '&'));
  StyleSheets sheets(site.text());
  EXPECT_EQ(sheets.Expansion(u"big.css")->size(), 900000u);
  site.Write("big.css", "e.gif#&");
  EXPECT_EQ(*sheets.Expansion(u"big.css"), u"&&&e.gif");
}

TEST(StyleSheetsTest, ThreadsAskingAtOnceGetTheSameNames) {
  TempFolder site;
  for (int i = 0; i < 4; ++i) site.Write("s" + std::to_string(i) + ".css", "p" + std::to_string(i) + "#&");
  StyleSheets sheets(site.text());
  std::vector<std::vector<Text>> got(8);
  {
    std::vector<std::jthread> threads;
    for (int t = 0; t < 8; ++t) {
      threads.emplace_back([&, t] {
        for (int round = 0; round < 50; ++round) {
          const Text name = TextFromUtf8("s" + std::to_string((round + t) % 4) + ".css");
          got[t].push_back(*sheets.Expansion(name));
        }
      });
    }
  }
  for (int t = 0; t < 8; ++t) {
    for (int round = 0; round < 50; ++round) {
      EXPECT_EQ(got[t][round], TextFromUtf8("&&&p" + std::to_string((round + t) % 4)));
    }
  }
}

}  // namespace
}  // namespace hlc
