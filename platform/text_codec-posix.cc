// Decodings on POSIX, with ICU. The system reports no ANSI code page here, so
// the ANSI reading is code page 932, the code page of the Japanese Windows
// that the sites were written on.
#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "platform/text_codec.h"

namespace hlc {
namespace {

constexpr char16_t kCp932DefaultChar = u'\u30FB';

bool IsCp932LeadByte(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
bool IsCp932TrailByte(unsigned char b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

// Every lead/trail pair decoded once with ICU's Microsoft table; a pair ICU
// has no character for takes the code page's default character. Single bytes
// do not come from ICU: its converter rotates a few control codes and refuses
// 0x80, 0xA0 and 0xFD-0xFF, which Windows maps.
class Cp932PairTable {
 public:
  Cp932PairTable() {
    pairs_.fill(kCp932DefaultChar);
    UErrorCode status = U_ZERO_ERROR;
    UConverter* converter = ucnv_open("windows-31j", &status);
    if (U_FAILURE(status)) return;
    std::unique_ptr<UConverter, decltype(&ucnv_close)> owner(converter, ucnv_close);
    ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
      if (!IsCp932LeadByte(static_cast<unsigned char>(lead))) continue;
      for (int trail = 0x40; trail <= 0xFC; ++trail) {
        if (!IsCp932TrailByte(static_cast<unsigned char>(trail))) continue;
        const char bytes[2] = {static_cast<char>(lead), static_cast<char>(trail)};
        UChar out[4];
        status = U_ZERO_ERROR;
        ucnv_reset(converter);
        int32_t n = ucnv_toUChars(converter, out, 4, bytes, 2, &status);
        if (U_SUCCESS(status) && n == 1 && out[0] != 0xFFFD && out[0] != 0x1A) {
          pairs_[Index(lead, trail)] = static_cast<char16_t>(out[0]);
        }
      }
    }
  }

  char16_t Pair(unsigned char lead, unsigned char trail) const { return pairs_[Index(lead, trail)]; }

 private:
  static std::size_t Index(int lead, int trail) { return static_cast<std::size_t>(lead << 8 | trail); }
  std::array<char16_t, 0x10000> pairs_;
};

char16_t Cp932SingleByte(unsigned char b) {
  if (b < 0x80) return b;
  if (b == 0x80) return u'\u0080';
  if (b == 0xA0) return u'\uF8F0';
  if (b >= 0xA1 && b <= 0xDF) return static_cast<char16_t>(0xFF61 + (b - 0xA1));
  if (b >= 0xFD) return static_cast<char16_t>(0xF8F1 + (b - 0xFD));
  return kCp932DefaultChar;  // a lead byte standing alone
}

// The length of the run of ASCII bytes at the start, eight at a time.
std::size_t AsciiPrefix(std::string_view bytes) {
  std::size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes.data() + i, 8);
    if (word & 0x8080808080808080ULL) break;
  }
  while (i < bytes.size() && static_cast<unsigned char>(bytes[i]) < 0x80) ++i;
  return i;
}

}  // namespace

std::optional<Text> DecodeUtf8Strict(std::string_view bytes) {
  // Pages are mostly ASCII: widen that part directly and leave the checking
  // of the rest to ICU.
  const std::size_t ascii = AsciiPrefix(bytes);
  Text out(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(ascii));
  // ICU counts in int32_t; a larger file goes in pieces cut before a byte
  // that starts a character, so no sequence is split.
  constexpr std::size_t kPiece = std::size_t{1} << 30;
  constexpr std::size_t kCheckFirstFrom = std::size_t{1} << 20;
  std::size_t done = ascii;
  while (done < bytes.size()) {
    std::size_t size = std::min(kPiece, bytes.size() - done);
    while (done + size < bytes.size() && size > 0 &&
           (static_cast<unsigned char>(bytes[done + size]) & 0xC0) == 0x80) {
      --size;
    }
    if (size == 0) return std::nullopt;  // only continuation bytes: ill-formed
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    std::size_t room = size;  // never more code units than bytes
    if (size > kCheckFirstFrom) {
      // A big file that is not UTF-8 is the common case (a code-page page,
      // random bytes): check it before making room for its text.
      u_strFromUTF8(nullptr, 0, &length, bytes.data() + done, static_cast<int32_t>(size), &status);
      if (U_FAILURE(status) && status != U_BUFFER_OVERFLOW_ERROR) return std::nullopt;
      room = static_cast<std::size_t>(length);
      status = U_ZERO_ERROR;
    }
    std::size_t start = out.size();
    out.resize(start + room);
    u_strFromUTF8(reinterpret_cast<UChar*>(out.data() + start), static_cast<int32_t>(room),
                  &length, bytes.data() + done, static_cast<int32_t>(size), &status);
    if (U_FAILURE(status)) return std::nullopt;
    out.resize(start + static_cast<std::size_t>(length));
    done += size;
  }
  return out;
}

Text DecodeCodePage932(std::string_view bytes) {
  static const Cp932PairTable table;
  Text out(bytes.size(), u'\0');  // never more characters than bytes
  char16_t* o = out.data();
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* end = p + bytes.size();
  while (p < end) {
    if (end - p >= 8) {
      // Markup is ASCII: eight such bytes widen at once.
      std::uint64_t word;
      std::memcpy(&word, p, sizeof word);
      if ((word & 0x8080808080808080ULL) == 0) {
        for (int i = 0; i < 8; ++i) o[i] = p[i];
        o += 8, p += 8;
        continue;
      }
    }
    if (*p < 0x80) {
      *o++ = *p++;
    } else if (IsCp932LeadByte(*p) && p + 1 < end && IsCp932TrailByte(p[1])) {
      *o++ = table.Pair(p[0], p[1]);
      p += 2;
    } else {
      *o++ = Cp932SingleByte(*p++);
    }
  }
  out.resize(static_cast<std::size_t>(o - out.data()));
  return out;
}

Text DecodeAnsi(std::string_view bytes) { return DecodeCodePage932(bytes); }

std::optional<Text> DecodeInCharset(std::string_view bytes, TextView charset) {
  std::string name;
  for (char16_t c : charset) {
    if (c <= u' ' || c >= 0x7F) return std::nullopt;  // no character set's name
    name += static_cast<char>(c);
  }
  if (name.empty() || bytes.size() > static_cast<std::size_t>(INT32_MAX)) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UConverter, decltype(&ucnv_close)> converter(ucnv_open(name.c_str(), &status),
                                                               ucnv_close);
  if (U_FAILURE(status) || !converter) return std::nullopt;
  const auto length = static_cast<int32_t>(bytes.size());
  status = U_ZERO_ERROR;
  const int32_t needed = ucnv_toUChars(converter.get(), nullptr, 0, bytes.data(), length, &status);
  if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return std::nullopt;
  Text text(static_cast<std::size_t>(needed), u'\0');
  status = U_ZERO_ERROR;
  ucnv_reset(converter.get());
  ucnv_toUChars(converter.get(), reinterpret_cast<UChar*>(text.data()), needed, bytes.data(), length,
                &status);
  if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING) return std::nullopt;
  return text;
}

}  // namespace hlc
