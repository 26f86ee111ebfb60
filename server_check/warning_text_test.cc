// The warnings as text: each target once, the places joined on few lines,
// the long lists cut with a count of the rest.
#include "server_check/warning_text.h"

#include <gtest/gtest.h>

#include <string>

namespace hlc {
namespace {

using Kind = WarningKind;

// Passes the limit on, so a case that names none is laid out with room for 20 lines.
std::string TextOf(const std::vector<TargetWarnings>& groups, std::size_t lineLimit = 20) {
  return Utf8FromText(WarningsByTargetText(groups, lineLimit));
}

// Both ends count: 100 to 130 gives 31 uses, and `from` above `to` gives none.
std::vector<WarningUse> Uses(TextView page, int from, int to) {
  std::vector<WarningUse> uses;
  for (int line = from; line <= to; ++line) uses.push_back({Text(page), line});
  return uses;
}

TEST(WarningTextTest, Layouts) {
  struct Case {
    const char* name;
    std::vector<TargetWarnings> groups;
    const char* text;
  } cases[] = {
      {"nothing", {}, "\nサーバーから見た警告 (0)\n\n外部リンク (調べていません) (0)\n"},
      {"one target with two kinds, once",
       {{Kind::kMissingOnServer, u"Logo.gif", u"Logo.gif がありません", {{u"a.htm", 3}}},
        {Kind::kExternal, u"http://example.org/", u"外部リンク (調べていません)", {{u"a.htm", 4}}},
        {Kind::kNotReadByCheck, u"Logo.gif", u"読みません: SRC=\"", {{u"a.htm", 3}}}},
       "\nサーバーから見た警告 (2)\n"
       "  Logo.gif\n"
       "    [サーバーに無い] Logo.gif がありません\n"
       "      a.htm 3 行目\n"
       "    [通常の調査が読まない] 読みません: SRC=\"\n"
       "      a.htm 3 行目\n"
       "\n外部リンク (調べていません) (1)\n"
       "  http://example.org/\n"
       "    a.htm 4 行目\n"},
      {"pages in the order met, each page's lines in order and once",
       {{Kind::kMissingOnServer,
         u"/img/x.gif",
         u"/img/x.gif がありません",
         {{u"b.htm", 9}, {u"a.htm", 2}, {u"b.htm", 1}, {u"b.htm", 9}}}},
       "\nサーバーから見た警告 (4)\n"
       "  /img/x.gif\n"
       "    [サーバーに無い] /img/x.gif がありません\n"
       "      b.htm 1, 9 行目、a.htm 2 行目\n"
       "\n外部リンク (調べていません) (0)\n"},
      {"a warning of the page itself: no target, no line",
       {{Kind::kUnreadable, u"", u"ファイル x.htm は開けません。", {{u"x.htm", 0}}},
        {Kind::kCharset, u"", u"charset の指定がありません", {{u"u.htm", 0}, {u"v.htm", 0}}}},
       "\nサーバーから見た警告 (3)\n"
       "  [読めない] ファイル x.htm は開けません。\n"
       "    x.htm\n"
       "  [文字コード] charset の指定がありません\n"
       "    u.htm、v.htm\n"
       "\n外部リンク (調べていません) (0)\n"},
      {"a long list goes on at its joints, wide characters taking two columns",
       {{Kind::kMissingOnServer, u"x.gif", u"d",
         {{u"ページ一覧のとても長い名前の見出しページ.htm", 1},
          {u"ページ一覧のとても長い名前の見出しページ2.htm", 2},
          {u"ページ一覧のとても長い名前の見出しページ3.htm", 3}}}},
       "\nサーバーから見た警告 (3)\n"
       "  x.gif\n"
       "    [サーバーに無い] d\n"
       "      ページ一覧のとても長い名前の見出しページ.htm 1 行目、\n"
       "      ページ一覧のとても長い名前の見出しページ2.htm 2 行目、\n"
       "      ページ一覧のとても長い名前の見出しページ3.htm 3 行目\n"
       "\n外部リンク (調べていません) (0)\n"},
  };
  // EXPECT rather than ASSERT, so one failing layout does not hide the others.
  for (const Case& c : cases) EXPECT_EQ(TextOf(c.groups), c.text) << c.name;
}

TEST(WarningTextTest, LinesOfOnePageFillTheWidthAndGoOn) {
  // The empty detail cannot show up in the text, since external entries print only target and
  // places.
  const std::string text =
      TextOf({{Kind::kExternal, u"http://a/", u"", Uses(u"index.html", 100, 130)}});
  // The first line is exactly full: 4 for the indent, 14 for "index.html 100" and 12 times 5 make
  // 78. The comma that ends a line is not counted and stands in column 79. The second line stops
  // at 77, as one more number would make 82.
  const std::string expected =
      "  http://a/\n"
      "    index.html 100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112,\n"
      "    113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123, 124, 125, 126, 127,\n"
      "    128, 129, 130 行目\n";
  EXPECT_NE(text.find(expected), std::string::npos) << text;
}

TEST(WarningTextTest, PastTheLineLimitTheRestIsCounted) {
  std::vector<WarningUse> uses;
  for (int page = 0; page < 100; ++page) {
    uses.push_back({u"page" + TextFromUtf8(std::to_string(page)) + u".htm", 1});
  }
  // Four pages to a line: three lines, then the 88 others.
  const std::string text = TextOf({{Kind::kMissingOnServer, u"x.gif", u"d", uses}}, 3);
  // The third line is exactly full as well: 6 + 16 + 16 + 17 + 17 and three joints of 2 make 78.
  // Twelve of the 100 places are shown, which leaves 88.
  const std::string expected =
      "    [サーバーに無い] d\n"
      "      page0.htm 1 行目、page1.htm 1 行目、page2.htm 1 行目、page3.htm 1 行目、\n"
      "      page4.htm 1 行目、page5.htm 1 行目、page6.htm 1 行目、page7.htm 1 行目、\n"
      "      page8.htm 1 行目、page9.htm 1 行目、page10.htm 1 行目、page11.htm 1 行目、\n"
      "      ほか 88 件\n"
      "\n外部リンク";
  EXPECT_NE(text.find(expected), std::string::npos) << text;
  // Exactly full: no count.
  uses.resize(12);
  // Twelve places end on the third line. The count is written only when a further piece needs a
  // line past the limit.
  EXPECT_EQ(TextOf({{Kind::kMissingOnServer, u"x.gif", u"d", uses}}, 3).find("ほか"),
            std::string::npos);
}

TEST(WarningTextTest, GroupsOneFoldersWarningsByKindTargetAndDetail) {
  // The groups below point to these texts, so they have to outlive the call.
  const Text a = u"a.htm", b = u"b.htm", x = u"x.gif", missing = u"x.gif がありません",
             other = u"ほか";
  std::vector<WarningGroup> groups = {
      {&a, {{1, Kind::kMissingOnServer, &x, &missing}, {2, Kind::kNotReadByCheck, &x, &other}}},
      {&b, {{5, Kind::kMissingOnServer, &x, &missing}}},
  };
  // File and line are not part of the key, so b.htm's warning joins the first entry; another kind
  // or detail for the same target stays apart.
  const std::vector<TargetWarnings> expected = {
      {Kind::kMissingOnServer, x, missing, {{a, 1}, {b, 5}}},
      {Kind::kNotReadByCheck, x, other, {{a, 2}}},
  };
  EXPECT_EQ(GroupByTarget(groups), expected);
}

}  // namespace
}  // namespace hlc
