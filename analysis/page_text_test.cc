/*
 * Checks that ToLineForm, Utf8InLineForm and LoadPageText agree on the text a page gives.
 * ToLineForm is held to a table of results, and Utf8InLineForm is then compared with strict
 * decoding followed by ToLineForm, on chosen, large and pseudo-random bytes. The loading tests
 * write the bytes to a temporary folder and read them back through LoadPageText. The cases that
 * expect Japanese text from undeclared bytes need a system code page of 932.
 */
#include "analysis/page_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/error.h"
#include "platform/text_codec.h"
#include "test_support/temp_folder.h"

namespace hlc {
namespace {

using testing::T;
using testing::TempFolder;

// A literal with a NUL inside is given its length, as a plain literal would end at that NUL and
// the case would test only the part before it.
TEST(ToLineFormTest, Cases) {
  struct Case {
    Text decoded, expected;
  } cases[] = {
      {u"a", u"a\r\n"},
      {u"a\nb", u"a\r\nb\r\n"},
      {u"a\r\n", u"a\r\n"},
      {u"a\n\rb", u"a\r\n\r\nb\r\n"},  // LF then CR ends two lines
      {u"a\rb", u"a\r\nb\r\n"},
      {u"\r\n", u"\r\n"},
      {u"\n\n", u"\r\n\r\n"},
      {u"", u""},
      {Text(u"ab\0cd", 5), u"ab\r\n"},  // the text ends at its first NUL
      {Text(u"\0a", 2), u""},
  };
  for (const Case& c : cases) EXPECT_EQ(ToLineForm(c.decoded), c.expected) << Utf8FromText(c.decoded);
}

// The one-pass reading against the two steps it stands for.
void ExpectLikeDecodeThenLineForm(const std::string& bytes) {
  // Starts false, so input that is not well-formed has to leave or set it false to pass the last
  // check.
  bool ascii = false;
  const std::optional<Text> got = Utf8InLineForm(bytes, ascii);
  const std::optional<Text> decoded = DecodeUtf8Strict(bytes);
  std::string shown;
  for (unsigned char b : bytes) shown += std::to_string(b) + " ";
  // A fatal failure leaves only this helper, so the caller's loop goes on to its next input.
  ASSERT_EQ(got.has_value(), decoded.has_value()) << shown;
  if (got) {
    EXPECT_EQ(*got, ToLineForm(*decoded)) << shown;
  }
  // Unit count equals byte count only for pure ASCII: a sequence of two or three bytes becomes one
  // unit and one of four becomes two. The three bytes E6 97 A5 give one unit, so `ascii` must be
  // false; empty input gives 0 == 0, so it must be true.
  EXPECT_EQ(ascii, got && decoded->size() == bytes.size()) << shown;
}

TEST(Utf8InLineFormTest, AsDecodingThenLineForm) {
  using namespace std::string_literals;
  // The short byte strings stand on both sides of the limits of UTF-8. ED 9F BF is U+D7FF and
  // good, while ED A0 80 would be the first surrogate; F4 8F BF BF is U+10FFFF and good, while F4
  // 90 80 80 lies past it. C0 80, E0 9F BF and F0 8F BF BF are overlong forms.
  const std::string cases[] = {
      "", "a", "a\nb", "a\r\n", "a\n\rb", "\r", "\n\n", "0123456\n89abcdef\r\n",
      "long run of ascii text that ends without a line break",
      "ab\0cd"s, "\0a"s, "ascii, then a NUL\0and bad UTF-8 after it \xFF"s,
      "ascii, then a NUL\0and good UTF-8 after it \xE6\x97\xA5"s,
      "\xE6\x97\xA5\xE6\x9C\xAC\r\n\xF0\x9F\x98\x80 text",
      "\xC0\x80", "\xC2", "\xED\xA0\x80", "\xED\x9F\xBF", "\xEF\xBF\xBF", "\xF4\x8F\xBF\xBF",
      "\xF4\x90\x80\x80", "\xF0\x8F\xBF\xBF", "\xE0\x9F\xBF", "\xE0\xA0\x80", "\x80", "\xF5\x80\x80\x80",
      "12345678\xE6\x97", "1234567\r\n12345678\r",
  };
  for (const std::string& bytes : cases) ExpectLikeDecodeThenLineForm(bytes);
}

TEST(Utf8InLineFormTest, AsDecodingThenLineFormPastOneMebibyte) {
  // Big inputs are checked whole before their text is made.
  const std::string ascii((1 << 20) + 5, 'a');
  // The odd bytes stand at the very end or the very start, so a check that stops short of the last
  // bytes would be noticed.
  for (const std::string& bytes : {ascii, ascii + "\xFF", ascii + "\xE6\x97\xA5", "\xFF" + ascii}) {
    ExpectLikeDecodeThenLineForm(bytes);
  }
}

TEST(Utf8InLineFormTest, AsDecodingThenLineFormOnRandomBytes) {
  // Mostly ASCII with line ends, NULs and pieces of multi-byte sequences,
  // so that both the good and the bad cases come up often.
  const unsigned char pieces[] = {'a', 'b', ' ', '\r', '\n', 0, 0xE6, 0x97, 0xA5,
                                  0xC3, 0xA9, 0xF0, 0x9F, 0x98, 0x80, 0xED, 0xBF, 0xFF};
  // The fixed seed gives the same inputs on each run, so a failure can be repeated.
  std::uint64_t state = 12345;
  auto next = [&] {
    // Unsigned arithmetic wraps modulo 2^64, which the generator relies on. Its high bits are used
    // because the low ones repeat after short periods.
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<unsigned>(state >> 33);
  };
  for (int round = 0; round < 20000; ++round) {
    std::string bytes;
    const unsigned length = next() % 40;
    for (unsigned i = 0; i < length; ++i) {
      const unsigned pick = next() % 64;
      // There are 18 pieces, so picks 0 to 17 of 64 take one of them and the other 46 give a
      // letter: pick 18 gives 's', pick 26 gives 'a'.
      bytes.push_back(static_cast<char>(pick < sizeof pieces ? pieces[pick] : 'a' + pick % 26));
    }
    ExpectLikeDecodeThenLineForm(bytes);
  }
}

// `name` becomes part of the test's name, so it must be unique and hold only letters, digits or
// underscores.
struct LoadCase {
  const char* name;
  std::string bytes;
  Text text;
  // Follows the declaration in the text, not the byte-order mark: a marked page without the
  // declaration expects false.
  bool utf8Declared;
};

class LoadPageTextTest : public ::testing::TestWithParam<LoadCase> {};

TEST_P(LoadPageTextTest, Reads) {
  TempFolder dir;
  const LoadCase& c = GetParam();
  dir.Write("page.htm", c.bytes);
  PageText page = LoadPageText(dir.Join("page.htm"));
  EXPECT_EQ(page.text, c.text);
  EXPECT_EQ(page.utf8Declared, c.utf8Declared);
}

// In code page 932 the single bytes A1 to DF are U+FF61 to U+FF9F, so C3 A9 reads as U+FF83
// U+FF69. Literals are split after a hex escape where the next letter would otherwise be taken as
// another hex digit. In the odd-length UTF-16 case the last lone byte adds nothing to the text.
INSTANTIATE_TEST_SUITE_P(
    Readings, LoadPageTextTest,
    ::testing::Values(
        LoadCase{"Utf8Declared", "<meta charset=UTF-8>\n\xE6\x97\xA5", u"<meta charset=UTF-8>\r\n日\r\n", true},
        LoadCase{"Utf8QuotedDeclaration", "charset=\"UTF-8\"", u"charset=\"UTF-8\"\r\n", true},
        LoadCase{"Utf8WithBomDeclared", "\xEF\xBB\xBF" "charset=UTF-8 \xE6\x97\xA5", u"charset=UTF-8 日\r\n", true},
        LoadCase{"Utf8WithBomUndeclared", "\xEF\xBB\xBF\xE6\x97\xA5", u"日\r\n", false},
        // Valid UTF-8 "é" without the exact marker is read in code page 932.
        LoadCase{"LowerCaseDeclarationGoesToTheCodePage", "charset=utf-8 \xC3\xA9",
                 u"charset=utf-8 \uFF83\uFF69\r\n", false},
        LoadCase{"BadByteSendsADeclaredPageToTheCodePage", "charset=UTF-8 \xB1", u"charset=UTF-8 \uFF71\r\n", false},
        LoadCase{"ShiftJisWithAMarker", "charset=UTF-8 \x93\xFA\x96\x7B", u"charset=UTF-8 日本\r\n", false},
        LoadCase{"AsciiUndeclared", "plain", u"plain\r\n", false},
        LoadCase{"Utf16LittleEndian", std::string("\xFF\xFE" "a\0\n\0b\0", 8), u"a\r\nb\r\n", false},
        LoadCase{"Utf16BigEndianOddByte", std::string("\xFE\xFF\0a\0", 5), u"a\r\n", false},
        LoadCase{"OnlyAByteOrderMark", "\xEF\xBB\xBF", u"", false},
        LoadCase{"BomThenBadUtf8IsEmpty", "\xEF\xBB\xBF\xFF", u"", false},
        LoadCase{"Empty", "", u"", false},
        LoadCase{"NulEndsTheText", std::string("charset=UTF-8\0tail", 18), u"charset=UTF-8\r\n", true}),
    [](const ::testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.name); });

TEST(LoadBigPageTextTest, PagesThatAreNotUtf8ComeInTheirSecondReading) {
  // Twice the size of one mebibyte, so these pages fall among the big inputs.
  constexpr std::size_t kUnits = std::size_t{1} << 20;  // 2 MiB of bytes either way
  struct Case {
    const char* name;
    std::string bytes;
    PageDecoding decoding;
  } cases[] = {
      {"code page 932", "", PageDecoding::kCodePage},
      {"UTF-16 LE", "\xFF\xFE", PageDecoding::kUtf16LittleEndian},
  };
  for (std::size_t i = 0; i < kUnits; ++i) cases[0].bytes += "\x82\xA0";                 // あ
  // U+3042 with its low byte first.
  for (std::size_t i = 0; i < kUnits; ++i) cases[1].bytes += std::string("\x42\x30", 2);  // あ
  for (const Case& c : cases) {
    TempFolder dir;
    dir.Write("big.htm", c.bytes);
    const PageText page = LoadPageText(dir.Join("big.htm"));
    // Neither page can pass as UTF-8: 82 cannot begin a sequence and FF never occurs in one.
    EXPECT_EQ(page.decoding, c.decoding) << c.name;
    EXPECT_FALSE(page.utf8Declared) << c.name;
    // Not printed on failure: two million units.
    EXPECT_TRUE(page.text == Text(kUnits, u'\u3042') + u"\r\n") << c.name << ", " << page.text.size();
  }
}

// Blanks here take in CR, LF, spaces and further NULs. In UTF-16 only a whole zero unit counts, so
// the zero high bytes of "a" and "b" do not end the text.
TEST(PageTextAfterNulTest, IsToldWhereMoreThanBlanksFollow) {
  using namespace std::string_literals;
  const struct {
    std::string bytes;
    bool textAfterNul;
  } cases[] = {
      {"<p>\0</p>"s, true},
      {"<meta charset=UTF-8>\0<img>"s, true},
      {"\x82\xA0\0\x82\xA0"s, true},     // code page 932
      {"\xEF\xBB\xBF\xE3\x81\x82\0a"s, true},  // UTF-8 with its mark
      {"\xFF\xFE" "a\0\0\0b\0"s, true},    // UTF-16: a NUL unit, then "b"
      {"page\0\r\n \0\0"s, false},
      {"\xFF\xFE" "a\0b\0"s, false},
      {"no NUL at all"s, false},
  };
  for (const auto& c : cases) {
    TempFolder dir;
    dir.Write("page.htm", c.bytes);
    // The byte count identifies the case, as the bytes themselves hold NULs.
    EXPECT_EQ(LoadPageText(dir.Join("page.htm")).textAfterNul, c.textAfterNul) << c.bytes.size();
  }
}

// A folder exists but cannot be read as a page, so it must fail like a missing file and not come
// back as empty text.
TEST(LoadPageTextFailureTest, MissingFileOrFolderIsTheFileOpenError) {
  TempFolder dir;
  dir.MakeFolder("sub");
  EXPECT_THROW(LoadPageText(dir.Join("missing.htm")), PlatformError);
  EXPECT_THROW(LoadPageText(dir.Join("sub")), PlatformError);
}

}  // namespace
}  // namespace hlc
