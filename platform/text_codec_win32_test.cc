// The decodings on Windows' converters, held against RFC 3629 and against
// the system's code page 932 table byte by byte.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/text.h"
#include "platform/text_codec.h"
#include "platform/wide_text.h"

namespace hlc {
namespace {

// RFC 3629's syntax (the table of well-formed byte sequences in the Unicode
// standard, 3.9), written out as the reference.
std::optional<Text> ReferenceUtf8(std::string_view bytes) {
  Text out;
  std::size_t i = 0;
  auto at = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
  auto in = [](unsigned char b, unsigned lo, unsigned hi) { return b >= lo && b <= hi; };
  while (i < bytes.size()) {
    unsigned char b = at(i);
    std::size_t length;
    unsigned lo = 0x80, hi = 0xBF;  // the range of the second byte
    char32_t c;
    if (b <= 0x7F) {
      length = 1, c = b;
    } else if (in(b, 0xC2, 0xDF)) {
      length = 2, c = b & 0x1F;
    } else if (in(b, 0xE0, 0xEF)) {
      length = 3, c = b & 0x0F;
      if (b == 0xE0) lo = 0xA0;
      if (b == 0xED) hi = 0x9F;
    } else if (in(b, 0xF0, 0xF4)) {
      length = 4, c = b & 0x07;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;
    } else {
      return std::nullopt;
    }
    if (i + length > bytes.size()) return std::nullopt;
    for (std::size_t k = 1; k < length; ++k) {
      unsigned char next = at(i + k);
      if (!(k == 1 ? in(next, lo, hi) : in(next, 0x80, 0xBF))) return std::nullopt;
      c = c << 6 | (next & 0x3F);
    }
    if (c >= 0x10000) {
      out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
    i += length;
  }
  return out;
}

void ExpectAsReference(std::string_view bytes, int& mismatches) {
  std::optional<Text> expected = ReferenceUtf8(bytes);
  std::optional<Text> decoded = DecodeUtf8Strict(bytes);
  if (decoded == expected) return;
  if (++mismatches > 20) return;
  std::string hex;
  for (unsigned char b : bytes) hex += " " + std::to_string(b);
  ADD_FAILURE() << "bytes" << hex << ": " << (decoded ? "decoded" : "rejected")
                << ", RFC 3629: " << (expected ? "well-formed" : "ill-formed");
}

TEST(DecodeUtf8StrictTestWin32, EveryShortSequenceAsRfc3629Says) {
  // Every sequence of one to three bytes, and every four-byte sequence whose
  // last two bytes are from a set of edge values: the system's strict
  // conversion must accept exactly the well-formed ones, with their values.
  int mismatches = 0;
  std::string bytes;
  for (int a = 0; a < 256; ++a) {
    bytes.assign(1, static_cast<char>(a));
    ExpectAsReference(bytes, mismatches);
    for (int b = 0; b < 256; ++b) {
      bytes.assign({static_cast<char>(a), static_cast<char>(b)});
      ExpectAsReference(bytes, mismatches);
      if (a < 0xC0) continue;  // no third byte makes "ASCII or stray" well-formed
      for (int c = 0; c < 256; ++c) {
        bytes.assign({static_cast<char>(a), static_cast<char>(b), static_cast<char>(c)});
        ExpectAsReference(bytes, mismatches);
      }
      if (a < 0xF0) continue;
      for (int c : {0x00, 0x7F, 0x80, 0x8F, 0x90, 0xBF, 0xC0, 0xFF}) {
        for (int d : {0x00, 0x41, 0x80, 0xBF, 0xC0, 0xFF}) {
          bytes.assign({static_cast<char>(a), static_cast<char>(b), static_cast<char>(c),
                        static_cast<char>(d)});
          ExpectAsReference(bytes, mismatches);
        }
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(DecodeUtf8StrictTestWin32, IllFormedAnywhereInALongText) {
  std::string page(100000, 'a');
  EXPECT_TRUE(DecodeUtf8Strict(page).has_value());
  for (const char* bad : {"\xC0\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\x80", "\xE3\x81"}) {
    std::string spoiled = page;
    spoiled.replace(50000, std::char_traits<char>::length(bad), bad);
    EXPECT_FALSE(DecodeUtf8Strict(spoiled).has_value()) << "in the middle";
    EXPECT_FALSE(DecodeUtf8Strict(page + bad).has_value()) << "at the end";
  }
}

Text SystemCodePage932(std::string_view bytes) {
  wchar_t out[8];
  int length = MultiByteToWideChar(932, 0, bytes.data(), static_cast<int>(bytes.size()), out, 8);
  return TextFromWide(out, length > 0 ? static_cast<std::size_t>(length) : 0);
}

bool IsLeadByte(int b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
bool IsTrailByte(int b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

TEST(DecodeCodePage932TestWin32, EveryPairAndSingleByteIsTheSystemsTable) {
  int mapped = 0;
  std::string all;
  Text allExpected;
  for (int lead = 0; lead < 256; ++lead) {
    const char single = static_cast<char>(lead);
    if (!IsLeadByte(lead)) {
      EXPECT_EQ(DecodeCodePage932(std::string_view(&single, 1)),
                SystemCodePage932(std::string_view(&single, 1)))
          << "byte " << lead;
      continue;
    }
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      if (!IsTrailByte(trail)) continue;
      const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
      const Text system = SystemCodePage932(std::string_view(pair, 2));
      ASSERT_EQ(system.size(), 1u) << lead << " " << trail;
      EXPECT_EQ(DecodeCodePage932(std::string_view(pair, 2)), system) << lead << " " << trail;
      if (system[0] != u'\u30FB' || (lead == 0x81 && trail == 0x45)) ++mapped;
      all.append(pair, 2);
      allExpected += system;
    }
  }
  // Microsoft's table has a character for 9,604 pairs; the rest are the
  // default character. And in one long text the pairs decode the same.
  EXPECT_EQ(mapped, 9604);
  EXPECT_EQ(DecodeCodePage932(all), allExpected);
}

TEST(DecodeCodePage932TestWin32, StrayLeadBytesAmongText) {
  // What the converter would take into a pair stays its own character.
  EXPECT_EQ(DecodeCodePage932("\x82\xA0\x81\x7F\x82\xA2"), u"\u3042\u30FB\x7F\u3044");
  EXPECT_EQ(DecodeCodePage932("\x81\xFD"), u"\u30FB\uF8F1");
  EXPECT_EQ(DecodeCodePage932(std::string_view("\x81\0x", 3)), Text(u"\u30FB\0x", 3));
  EXPECT_EQ(DecodeCodePage932("src=\"\x93\"a"), u"src=\"\u30FB\"a");
}

TEST(DecodeAnsiTestWin32, ShiftJisThroughTheSystemsCodePage) {
  ASSERT_EQ(GetACP(), 932u) << "needs a Japanese system code page "
                               "(under Wine: LANG=ja_JP.UTF-8)";
  EXPECT_EQ(DecodeAnsi("\x93\xFA\x96\x7B\x8C\xEA \xB1\xB2 \x87\x40"), u"日本語 \uFF71\uFF72 \u2460");
  EXPECT_EQ(DecodeAnsi("a\x93\"b"), u"a\u30FB\"b");
  EXPECT_EQ(DecodeAnsi(""), u"");
}

TEST(LowerCaseTextTestWin32, TheSystemsMappingOverTheWholeText) {
  EXPECT_EQ(LowerCaseText(u"ABC \u00C4\u0391\u03A3\u0401\uFF21"), u"abc \u00E4\u03B1\u03C3\u0451\uFF41");
  EXPECT_EQ(LowerCaseText(Text(u"A\0B", 3)), Text(u"a\0b", 3));
  EXPECT_EQ(LowerCaseText(Text(1, u'\xD800') + u"A"), Text(1, u'\xD800') + u"a");
  EXPECT_EQ(LowerCaseText(u"日本語.HTML"), u"日本語.html");
  EXPECT_EQ(LowerCaseText(u""), u"");
}

TEST(UpperCaseUnitTestWin32, FileNameCase) {
  EXPECT_EQ(UpperCaseUnit(u'a'), u'A');
  EXPECT_EQ(UpperCaseUnit(u'\u00E4'), u'\u00C4');
  EXPECT_EQ(UpperCaseUnit(u'\uFF41'), u'\uFF21');
  EXPECT_EQ(UpperCaseUnit(u'\xD800'), u'\xD800');
  EXPECT_EQ(UpperCaseUnit(u'1'), u'1');
  EXPECT_EQ(UpperCaseUnit(u'\u03B1'), u'\u0391');  // Greek
  EXPECT_EQ(UpperCaseUnit(u'\u0430'), u'\u0410');  // Cyrillic
  EXPECT_EQ(UpperCaseUnit(u'\uFF71'), u'\uFF71');  // half-width kana has no case
}

// The table is built by the first thread that asks, whatever its stack: a
// thread with a small one builds it too.
TEST(UpperCaseUnitTestWin32, FirstAskedOnASmallStack) {
  EXPECT_EXIT(
      {
        struct Answer {
          char16_t upper = 0;
        } answer;
        HANDLE thread = CreateThread(
            nullptr, 64 * 1024,
            [](void* into) -> DWORD {
              static_cast<Answer*>(into)->upper = UpperCaseUnit(u'a');
              return 0;
            },
            &answer, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
        if (thread == nullptr) std::_Exit(3);
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
        std::_Exit(answer.upper == u'A' ? 0 : 4);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace hlc
