#include "platform/text_codec.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/text.h"

namespace hlc {
namespace {

TEST(DecodeUtf8StrictTest, RejectsWhatRfc3629Rejects) {
  const char* bad[] = {
      "\x80",              // stray continuation byte
      "a\xC3",             // cut off at the end
      "\xC3\x28",          // bad continuation byte
      "\xC0\xAF",          // overlong "/"
      "\xE0\x80\xAF",      // overlong, three bytes
      "\xED\xA0\x80",      // encoded surrogate
      "\xF4\x90\x80\x80",  // above U+10FFFF
      "\xF8\x88\x80\x80\x80",
      "\xFF",
  };
  for (const char* bytes : bad) EXPECT_FALSE(DecodeUtf8Strict(bytes).has_value()) << bytes;
}

TEST(DecodeUtf8StrictTest, DecodesWellFormedText) {
  EXPECT_EQ(DecodeUtf8Strict("a\xE6\x97\xA5\xF0\x9F\x98\x80"), Text(u"a日\U0001F600"));
  EXPECT_EQ(DecodeUtf8Strict(std::string_view("a\0b", 3)), Text(u"a\0b", 3));
  EXPECT_EQ(DecodeUtf8Strict(""), Text());
}

TEST(DecodeCodePage932Test, SingleBytes) {
  struct Case {
    unsigned char byte;
    char16_t expected;
  } cases[] = {
      {0x00, u'\0'},     {0x1A, u'\x1A'},   {0x1C, u'\x1C'},   {0x5C, u'\\'},
      {0x7E, u'~'},      {0x7F, u'\x7F'},   {0x80, u'\x80'},   {0xA0, u'\uF8F0'},
      {0xA1, u'\uFF61'}, {0xB1, u'\uFF71'}, {0xDF, u'\uFF9F'}, {0xFD, u'\uF8F1'},
      {0xFE, u'\uF8F2'}, {0xFF, u'\uF8F3'},
  };
  for (const Case& c : cases) {
    const char byte = static_cast<char>(c.byte);
    EXPECT_EQ(DecodeCodePage932(std::string_view(&byte, 1)), Text(1, c.expected)) << int(c.byte);
  }
}

TEST(DecodeCodePage932Test, PairsByMicrosoftsTable) {
  // 日本語 and the characters where Microsoft's table differs from JIS.
  EXPECT_EQ(DecodeCodePage932("\x93\xFA\x96\x7B\x8C\xEA"), u"日本語");
  EXPECT_EQ(DecodeCodePage932("\x81\x60"), u"\uFF5E");  // wave dash as full-width tilde
  EXPECT_EQ(DecodeCodePage932("\x81\x5F"), u"\uFF3C");  // full-width reverse solidus
  EXPECT_EQ(DecodeCodePage932("\x87\x40"), u"\u2460");  // NEC special: circled one
  EXPECT_EQ(DecodeCodePage932("\xFA\x40"), u"\u2170");  // IBM extension: small roman one
  EXPECT_EQ(DecodeCodePage932("\x85\x40"), u"\u30FB");  // a pair without a character
}

TEST(DecodeCodePage932Test, LeadByteWithoutTrailStandsAlone) {
  // A double quote after a stray lead byte stays a double quote.
  EXPECT_EQ(DecodeCodePage932("\x93\"a"), u"\u30FB\"a");
  EXPECT_EQ(DecodeCodePage932("a\x93"), u"a\u30FB");
}

TEST(DecodeUtf16Test, BothByteOrdersAndOddLastByte) {
  EXPECT_EQ(DecodeUtf16(std::string_view("a\0\xE5\x65", 4), false), u"a\u65E5");
  EXPECT_EQ(DecodeUtf16(std::string_view("\0a\x65\xE5z", 5), true), u"a\u65E5");
}

TEST(DecodeInCharsetTest, UnicodeByAnySpellingOfItsName) {
  for (const char16_t* name : {u"utf-8", u"UTF-8", u"Utf8"}) {
    EXPECT_EQ(DecodeInCharset("\xE5\x86\x99\xE7\x9C\x9F.jpg", name), std::optional<Text>(u"写真.jpg"))
        << Utf8FromText(name);
  }
  for (const char16_t* name : {u"", u"no-such-set", u"utf 8", u"ＵＴＦ-8"}) {
    EXPECT_EQ(DecodeInCharset("a", name), std::nullopt) << Utf8FromText(name);
  }
}

// Windows' converters for these sets are not all in Wine.
TEST(DecodeInCharsetTest, JapaneseSetsPosix) {
  EXPECT_EQ(DecodeInCharset("\xBC\xCC\xBF\xBF.jpg", u"EUC-JP"), std::optional<Text>(u"写真.jpg"));
  EXPECT_EQ(DecodeInCharset("\x1B$B<L??\x1B(B.jpg", u"iso-2022-jp"), std::optional<Text>(u"写真.jpg"));
}

}  // namespace
}  // namespace hlc
