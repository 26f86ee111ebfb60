#include "analysis/page_text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <new>
#include <stdexcept>

#include "platform/error.h"
#include "platform/file_system.h"
#include "platform/text_codec.h"

namespace hlc {
namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";

bool StartsWith(std::string_view bytes, std::string_view mark) {
  return bytes.substr(0, mark.size()) == mark;
}

// Whether "charset=UTF-8" or `charset="UTF-8"` stands anywhere: one pass
// over the "=" of the text instead of one search per marker.
bool DeclaresUtf8(TextView text) {
  constexpr TextView kKey = u"charset";
  for (std::size_t at = 0; (at = FindUnit(text, u'=', at)) != TextView::npos; ++at) {
    if (at < kKey.size() || text.compare(at - kKey.size(), kKey.size(), kKey) != 0) continue;
    const TextView rest = text.substr(at + 1);
    if (rest.substr(0, 5) == u"UTF-8" || rest.substr(0, 7) == u"\"UTF-8\"") return true;
  }
  return false;
}

// Gives the memory of a string back. (Assigning an empty string keeps it:
// the empty one is short and is copied into the old buffer.)
template <typename String>
void Release(String& s) {
  String().swap(s);
}

PageDecoding SecondDecoding(std::string_view bytes) {
  if (StartsWith(bytes, kUtf8Mark)) return PageDecoding::kUtf8Mark;
  if (StartsWith(bytes, kUtf16LeMark)) return PageDecoding::kUtf16LittleEndian;
  if (StartsWith(bytes, kUtf16BeMark)) return PageDecoding::kUtf16BigEndian;
  return PageDecoding::kCodePage;
}

// The second reading of a file without the UTF-8 mark.
Text SecondReading(std::string_view bytes) {
  if (StartsWith(bytes, kUtf16LeMark)) return DecodeUtf16(bytes.substr(2), /*bigEndian=*/false);
  if (StartsWith(bytes, kUtf16BeMark)) return DecodeUtf16(bytes.substr(2), /*bigEndian=*/true);
  return DecodeAnsi(bytes);
}

// Whether any of the four code units in `word` is below 14, which takes in
// NUL, LF and CR: lets the line form pass over ordinary text four units at
// a time.
inline bool HasControlUnit(std::uint64_t word) {
  constexpr std::uint64_t kFourteens = 0x000E000E000E000EULL;
  constexpr std::uint64_t kHighBits = 0x8000800080008000ULL;
  return ((word - kFourteens) & ~word & kHighBits) != 0;
}

inline std::uint64_t LoadFour(const char16_t* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

}  // namespace

Text ToLineForm(TextView decoded) {
  // The text ends at its first NUL; size the buffer for what is before it
  // (a file of random bytes has one within its first few hundred).
  decoded = decoded.substr(0, FindUnit(decoded, u'\0'));
  // Most pages end their lines in CR LF or LF; room for one more unit per
  // sixteen covers the LF pages, and a page of shorter lines grows the
  // buffer as it goes.
  const char16_t* p = decoded.data();
  const char16_t* const end = p + decoded.size();
  Text out(decoded.size() + decoded.size() / 16 + 2, u'\0');
  char16_t* o = out.data();
  char16_t* limit = out.data() + out.size();
  bool lineOpen = false;  // some text since the last break
  while (p < end) {
    if (p + 4 <= end && limit - o >= 4 && !HasControlUnit(LoadFour(p))) {
      std::memcpy(o, p, 4 * sizeof(char16_t));
      o += 4, p += 4;
      lineOpen = true;
      continue;
    }
    if (limit - o < 2) {
      const std::size_t used = static_cast<std::size_t>(o - out.data());
      out.resize(out.size() + (end - p) + 2 + out.size() / 8);
      o = out.data() + used;
      limit = out.data() + out.size();
    }
    const char16_t c = *p++;
    if (c == u'\0') break;
    if (c != u'\r' && c != u'\n') {
      *o++ = c;
      lineOpen = true;
      continue;
    }
    *o++ = u'\r';
    *o++ = u'\n';
    lineOpen = false;
    if (c == u'\r' && p < end && *p == u'\n') ++p;
  }
  if (lineOpen) {
    if (limit - o < 2) {
      const std::size_t used = static_cast<std::size_t>(o - out.data());
      out.resize(used + 2);
      o = out.data() + used;
    }
    *o++ = u'\r';
    *o++ = u'\n';
  }
  out.resize(static_cast<std::size_t>(o - out.data()));
  return out;
}

namespace {

// Whether any of the eight bytes in `word` is below 14 (NUL, LF and CR among
// them); exact for words of ASCII bytes.
inline bool HasControlByte(std::uint64_t word) {
  constexpr std::uint64_t kFourteens = 0x0E0E0E0E0E0E0E0EULL;
  constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
  return ((word - kFourteens) & ~word & kHighBits) != 0;
}

constexpr std::uint64_t kHighBits8 = 0x8080808080808080ULL;

// The length of the well-formed UTF-8 sequence that starts at `p` with a
// byte of 0x80 or more, and its code point in `c`; 0 when it is not
// well-formed (RFC 3629: no overlong forms, no surrogates, nothing above
// U+10FFFF, nothing cut off).
inline int DecodeSequence(const unsigned char* p, const unsigned char* end, char32_t& c) {
  const unsigned lead = p[0];
  int length;
  unsigned low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, c = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, c = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, c = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (end - p < length || p[1] < low || p[1] > high) return 0;
  c = (c << 6) | (p[1] & 0x3F);
  for (int i = 2; i < length; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    c = (c << 6) | (p[i] & 0x3F);
  }
  return length;
}

// Whether the bytes from `p` on are well-formed UTF-8; clears `ascii` when
// any of them is not ASCII.
bool WellFormedUtf8(const unsigned char* p, const unsigned char* end, bool& ascii) {
  while (p < end) {
    if (end - p >= 8) {
      std::uint64_t word;
      std::memcpy(&word, p, sizeof word);
      if ((word & kHighBits8) == 0) {
        p += 8;
        continue;
      }
    }
    if (*p < 0x80) {
      ++p;
      continue;
    }
    ascii = false;
    char32_t c;
    const int length = DecodeSequence(p, end, c);
    if (length == 0) return false;
    p += length;
  }
  return true;
}

}  // namespace

std::optional<Text> Utf8InLineForm(std::string_view bytes, bool& ascii) {
  ascii = true;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* const end = p + bytes.size();
  // A big file that is not UTF-8 is the common case (a code-page page,
  // random bytes): it is checked before room is made for its text.
  constexpr std::size_t kCheckFirstFrom = std::size_t{1} << 20;
  if (bytes.size() > kCheckFirstFrom) {
    if (!WellFormedUtf8(p, end, ascii)) return std::nullopt;
    ascii = true;  // found again as the text is made
  }
  // Room for a page whose lines end in CR LF or LF; a page of shorter LF
  // lines makes more as it goes.
  Text out(bytes.size() + bytes.size() / 16 + 2, u'\0');
  char16_t* o = out.data();
  char16_t* limit = out.data() + out.size();
  auto makeRoom = [&](std::size_t units) {
    if (static_cast<std::size_t>(limit - o) >= units) return;
    const auto used = static_cast<std::size_t>(o - out.data());
    const auto left = static_cast<std::size_t>(end - p);
    out.resize(std::max(used + units, out.size() + std::min(left + left / 16, out.size()) + 8));
    o = out.data() + used;
    limit = out.data() + out.size();
  };
  bool lineOpen = false;  // some text since the last line end
  while (p < end) {
    if (end - p >= 8) {
      // Eight ASCII bytes that end no line are widened at once.
      makeRoom(8);
      std::uint64_t word;
      std::memcpy(&word, p, sizeof word);
      if ((word & kHighBits8) == 0 && !HasControlByte(word)) {
        for (int i = 0; i < 8; ++i) o[i] = p[i];
        o += 8, p += 8;
        lineOpen = true;
        continue;
      }
    }
    makeRoom(2);
    const unsigned char b = *p;
    if (b == 0) break;  // the text ends here
    if (b < 0x80) {
      ++p;
      if (b == '\r' || b == '\n') {
        *o++ = u'\r';
        *o++ = u'\n';
        lineOpen = false;
        if (b == '\r' && p < end && *p == '\n') ++p;
      } else {
        *o++ = b;
        lineOpen = true;
      }
      continue;
    }
    ascii = false;
    char32_t c;
    const int length = DecodeSequence(p, end, c);
    if (length == 0) return std::nullopt;
    p += length;
    if (c >= 0x10000) {
      c -= 0x10000;
      *o++ = static_cast<char16_t>(0xD800 + (c >> 10));
      *o++ = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      *o++ = static_cast<char16_t>(c);
    }
    lineOpen = true;
  }
  // What follows a NUL is not text, but it must be well-formed all the same.
  if (p < end && !WellFormedUtf8(p, end, ascii)) return std::nullopt;
  if (lineOpen) {
    makeRoom(2);
    *o++ = u'\r';
    *o++ = u'\n';
  }
  out.resize(static_cast<std::size_t>(o - out.data()));
  return out;
}

namespace {

// Whether more than blanks follows the first NUL of `text`.
template <typename Char>
bool TextAfterNul(std::basic_string_view<Char> text) {
  static constexpr Char kNulAndBlanks[] = {0, '\t', '\n', '\r', ' '};
  const std::size_t nul = text.find(Char{0});
  return nul != text.npos &&
         text.find_first_not_of(std::basic_string_view<Char>(kNulAndBlanks, 5), nul) != text.npos;
}

PageText ReadBothWays(const Text& path) {
  std::string firstBytes = ReadWholeFile(path);
  const bool marked = StartsWith(firstBytes, kUtf8Mark);
  bool ascii = false;
  std::optional<Text> first =
      Utf8InLineForm(std::string_view(firstBytes).substr(marked ? kUtf8Mark.size() : 0), ascii);
  if (first && DeclaresUtf8(*first)) {
    const bool afterNul = TextAfterNul(std::string_view(firstBytes));
    return {std::move(*first), true, PageDecoding::kUtf8Declared, afterNul};
  }

  // A page of ASCII alone (and no mark) reads the same in the code page:
  // when the bytes do not change before the second reading, the first
  // reading is the second one. Anything else lets go of the first reading
  // before the second comes in.
  ascii = first && ascii && !marked;
  if (!ascii) {
    first.reset();
    Release(firstBytes);
  }
  // Read again: the file may have changed since, and the second reading is
  // what the page is taken to be.
  std::string bytes = ReadWholeFile(path);
  if (ascii && bytes == firstBytes) {
    return {std::move(*first), false, PageDecoding::kCodePage, TextAfterNul(std::string_view(bytes))};
  }
  first.reset();
  Release(firstBytes);
  const PageDecoding decoding = SecondDecoding(bytes);
  if (decoding == PageDecoding::kUtf8Mark) {
    std::optional<Text> text = Utf8InLineForm(std::string_view(bytes).substr(kUtf8Mark.size()), ascii);
    return {text ? std::move(*text) : Text(), false, decoding, TextAfterNul(std::string_view(bytes))};
  }
  Text decoded = SecondReading(bytes);
  Release(bytes);
  const bool afterNul = TextAfterNul(TextView(decoded));
  return {ToLineForm(decoded), false, decoding, afterNul};
}

}  // namespace

PageText LoadPageText(const Text& path) {
  try {
    return ReadBothWays(path);
  } catch (const std::bad_alloc&) {
    // The bytes fitted but their text did not: for the user it is the same
    // file too large to read, and it ends the step as any file-open error.
    throw FileTooLargeError(AbsolutePath(path));
  } catch (const std::length_error&) {
    throw FileTooLargeError(AbsolutePath(path));
  }
}

}  // namespace hlc
