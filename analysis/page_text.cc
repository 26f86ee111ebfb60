#include "analysis/page_text.h"

#include <cstdint>
#include <cstring>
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

Text DecodeUtf8OrEmpty(std::string_view bytes) {
  auto text = DecodeUtf8Strict(bytes);
  return text ? std::move(*text) : Text();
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

Text SecondReading(std::string_view bytes) {
  if (StartsWith(bytes, kUtf8Mark)) return DecodeUtf8OrEmpty(bytes.substr(kUtf8Mark.size()));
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

PageText ReadBothWays(const Text& path) {
  std::string firstBytes = ReadWholeFile(path);
  Text first;
  {
    std::string_view body = firstBytes;
    if (StartsWith(body, kUtf8Mark)) body.remove_prefix(kUtf8Mark.size());
    first = DecodeUtf8OrEmpty(body);
  }
  // The markers hold no line break and no NUL, so looking for them before
  // the line form gives the same answer and spares building it for pages
  // that are read again anyway.
  TextView beforeNul = TextView(first).substr(0, FindUnit(first, u'\0'));
  if (DeclaresUtf8(beforeNul)) return {ToLineForm(first), true, PageDecoding::kUtf8Declared};

  // A page of ASCII alone (as many characters as bytes, and no mark) reads
  // the same in the code page: when the bytes do not change before the second
  // reading, the first decoding is the second one. Anything else lets go of
  // the first reading before the second comes in.
  const bool ascii = first.size() == firstBytes.size();
  if (!ascii) {
    Release(first);
    Release(firstBytes);
  }
  // Read again: the file may have changed since, and the second reading is
  // what the page is taken to be.
  std::string bytes = ReadWholeFile(path);
  if (ascii && bytes == firstBytes) return {ToLineForm(first), false, PageDecoding::kCodePage};
  Release(first);
  Release(firstBytes);
  const PageDecoding decoding = SecondDecoding(bytes);
  Text decoded = SecondReading(bytes);
  Release(bytes);
  return {ToLineForm(decoded), false, decoding};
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
