#include "analysis/page_text.h"

#include <gtest/gtest.h>

#include "platform/error.h"
#include "test_support/temp_folder.h"

namespace hlc {
namespace {

using testing::T;
using testing::TempFolder;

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

struct LoadCase {
  const char* name;
  std::string bytes;
  Text text;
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

TEST(LoadPageTextFailureTest, MissingFileOrFolderIsTheFileOpenError) {
  TempFolder dir;
  dir.MakeFolder("sub");
  EXPECT_THROW(LoadPageText(dir.Join("missing.htm")), PlatformError);
  EXPECT_THROW(LoadPageText(dir.Join("sub")), PlatformError);
}

}  // namespace
}  // namespace hlc
