/*
 * Pins the text helpers to exact results at their edges: empty inputs, counts below zero or past
 * the end, embedded NULs and ill-formed text. The table tests name a failing input through
 * Utf8FromText, which the last test checks itself. The tests share no state, so they can run in
 * any order.
 */
#include "platform/text.h"

#include <gtest/gtest.h>

#include "test_support/temp_folder.h"

namespace hlc {
namespace {

using testing::T;

// Positions count from 1, which leaves 0 free to mean not found. In a&&&&b the pattern fits at 2
// and at 3, and the first fit is expected.
TEST(TextPositionTest, Cases) {
  struct Case {
    Text sub, s;
    std::size_t expected;
  } cases[] = {
      {u"b", u"abc", 2},
      {u"abc", u"abc", 1},
      {u"c", u"abcc", 3},
      {u"", u"abc", 0},     // an empty text is never found
      {u"a", u"", 0},
      {u"abcd", u"abc", 0}, // longer than the text
      {u"B", u"abc", 0},    // exact, no case folding
      {Text(u"\0b", 2), Text(u"a\0b\0b", 5), 0},  // a match may not start on NUL
      {Text(u"b\0", 2), Text(u"ab\0c", 4), 2},     // NUL inside is ordinary
      {u"&&&", u"a&&&&b", 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TextPosition(c.sub, c.s), c.expected) << Utf8FromText(c.sub) << " in " << Utf8FromText(c.s);
  }
}

// The offset is a number of units to skip, while the result stays 1-based: skipping 2 of abca
// finds ca at position 3, and skipping 3 leaves only a.
TEST(TextPositionTest, FromOffsetCountsFromTheStart) {
  EXPECT_EQ(TextPositionFrom(u"a", u"abca", 1), 4u);
  EXPECT_EQ(TextPositionFrom(u"a", u"abca", 4), 0u);
  EXPECT_EQ(TextPositionFrom(u"ca", u"abca", 3), 0u);
  EXPECT_EQ(TextPositionFrom(u"ca", u"abca", 2), 3u);
}

TEST(TextPartsTest, LeftPartAndDropLeft) {
  EXPECT_EQ(LeftPart(u"abc", -1), u"");
  EXPECT_EQ(LeftPart(u"abc", 0), u"");
  EXPECT_EQ(LeftPart(u"abc", 2), u"ab");
  EXPECT_EQ(LeftPart(u"abc", 9), u"abc");
  EXPECT_EQ(DropLeft(u"abc", -1), u"abc");
  EXPECT_EQ(DropLeft(u"abc", 1), u"bc");
  EXPECT_EQ(DropLeft(u"abc", 3), u"");
  EXPECT_EQ(DropLeft(u"abc", 9), u"");
}

TEST(FileExtensionTest, Cases) {
  struct Case {
    Text name, expected;
  } cases[] = {
      {u"a.gif", u".gif"},
      {u"archive.tar.gz", u".gz"},
      {u"readme", u""},
      {u"dir.htm/pic", u".htm/pic"},   // "/" ends no extension
      {u"dir.x\\pic", u""},           // "\" does
      {u"c:pic", u""},                // and so does ":"
      {u"page.htm#part", u".htm#part"},
      {u"images/", u""},
      {u".", u"."},
      {u"", u""},
  };
  for (const Case& c : cases) EXPECT_EQ(FileExtension(c.name), c.expected) << Utf8FromText(c.name);
}

TEST(ReplaceEveryTest, NonOverlappingLeftToRight) {
  EXPECT_EQ(ReplaceEvery(u"a/b//c", u"/", u"\\"), u"a\\b\\\\c");
  // The scan resumes after a replaced match, so the first two letters become b and the third is
  // left over.
  EXPECT_EQ(ReplaceEvery(u"aaa", u"aa", u"b"), u"ba");
  EXPECT_EQ(ReplaceEvery(u"abc", u"", u"x"), u"abc");
  EXPECT_EQ(ReplaceEvery(u"", u"a", u"b"), u"");
}

TEST(LowerCaseTextTest, AllOfUnicodeNotOnlyAscii) {
  EXPECT_EQ(LowerCaseText(u".HTML"), u".html");
  EXPECT_EQ(LowerCaseText(u"ÄÖÜ.Htm"), u"äöü.htm");
  EXPECT_EQ(LowerCaseText(u"ＡＢＣ"), u"ａｂｃ");  // full-width letters too
  EXPECT_EQ(LowerCaseText(u"ΣΑ"), u"σα");
  EXPECT_EQ(LowerCaseText(u"日本"), u"日本");
}

TEST(Utf8Test, RoundTripAndLoneSurrogates) {
  const Text text = u"a日本\U0001F600";
  EXPECT_EQ(TextFromUtf8(Utf8FromText(text)), text);
  EXPECT_EQ(Utf8FromText(Text(1, u'\xD800')), "\xEF\xBF\xBD");
  // The literal is split because b is a hex digit and would otherwise be read as part of the
  // escape.
  EXPECT_EQ(TextFromUtf8("a\xFF" "b"), u"a\uFFFDb");
}

}  // namespace
}  // namespace hlc
