/*
 * Searches, cuts and replaces UTF-16 text and converts it to and from UTF-8. The position searches
 * share one path: TextPositionFrom checks the bounds, FindFrom chooses a method by pattern length
 * and remaining text, and one-unit patterns go on to FindUnit. Offsets count from 0 along that
 * path and become positions from 1 only on return. The cutting functions return views into the
 * caller's text, which must outlive them.
 */
#include "platform/text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace hlc {

std::size_t FindUnit(TextView s, char16_t c, std::size_t from) {
  // Four code units at a time: XOR leaves a zero unit where `c` stands, and
  // the classic zero test finds it.
  const std::uint64_t pattern = 0x0001000100010001ULL * c;
  const char16_t* p = s.data();
  std::size_t i = from;
  for (; i + 4 <= s.size(); i += 4) {
    std::uint64_t word;
    std::memcpy(&word, p + i, sizeof word);
    word ^= pattern;
    // Subtracting 1 from a zero unit gives 0xFFFF, whose top bit survives the mask. The test only
    // says that one of the four matches; the loop below finds which, and also covers the last
    // units when fewer than four remain.
    if (((word - 0x0001000100010001ULL) & ~word & 0x8000800080008000ULL) != 0) break;
  }
  for (; i < s.size(); ++i) {
    if (p[i] == c) return i;
  }
  return TextView::npos;
}

namespace {

// Horspool's search over the code units from `from` on. The skip table is
// indexed by a code unit's low byte; units that share a low byte share the
// smallest skip, which keeps every shift safe.
std::size_t FindFrom(TextView sub, TextView s, std::size_t from) {
  const std::size_t m = sub.size();
  if (m == 1) return FindUnit(s, sub[0], from);
  // Skips are stored in bytes, so a pattern may have at most 255 units. The subtraction needs from
  // <= s.size(), which the caller ensures.
  if (m > 255 || s.size() - from < 64) return s.find(sub, from);
  unsigned char skip[256];
  std::memset(skip, static_cast<int>(m), sizeof skip);
  // The last unit is left out, as its skip would be 0 and the search would stall. For "abc", a
  // skips 2, b skips 1 and the rest 3; a repeated unit keeps its later, smaller skip.
  for (std::size_t i = 0; i + 1 < m; ++i) skip[sub[i] & 0xFF] = static_cast<unsigned char>(m - 1 - i);
  const char16_t last = sub[m - 1];
  for (std::size_t i = from; i + m <= s.size();) {
    const char16_t c = s[i + m - 1];
    if (c == last && s.compare(i, m - 1, sub.substr(0, m - 1)) == 0) return i;
    i += skip[c & 0xFF];
  }
  return TextView::npos;
}

}  // namespace

std::size_t TextPositionFrom(TextView sub, TextView s, std::size_t from) {
  // Testing from first keeps the subtraction from wrapping around.
  if (sub.empty() || from >= s.size() || sub.size() > s.size() - from) return 0;
  std::size_t at = FindFrom(sub, s, from);
  // A match may not start on a NUL; that can only happen when `sub` itself
  // starts with one, so the search simply moves on.
  while (at != TextView::npos && s[at] == u'\0') {
    at = at + 1 < s.size() ? FindFrom(sub, s, at + 1) : TextView::npos;
  }
  return at == TextView::npos ? 0 : at + 1;
}

std::size_t TextPosition(TextView sub, TextView s) {
  return TextPositionFrom(sub, s, 0);
}

TextView LeftPart(TextView s, std::ptrdiff_t n) {
  // A negative n must not reach the cast, where it would become a huge size.
  if (n <= 0) return {};
  return s.substr(0, std::min<std::size_t>(static_cast<std::size_t>(n), s.size()));
}

TextView DropLeft(TextView s, std::ptrdiff_t n) {
  if (n <= 0) return s;
  if (static_cast<std::size_t>(n) >= s.size()) return {};
  return s.substr(static_cast<std::size_t>(n));
}

TextView FileExtension(TextView name) {
  std::size_t last = name.find_last_of(u".\\:");
  // "a.tar.gz" gives ".gz", but "a.b\c" gives nothing because the backslash comes last.
  if (last == TextView::npos || name[last] != u'.') return {};
  return name.substr(last);
}

Text ReplaceEvery(TextView s, TextView old, TextView replacement) {
  // An empty old would match at the same place forever.
  if (old.empty()) return Text(s);
  Text result;
  result.reserve(s.size());
  std::size_t from = 0;
  // The search resumes after the match in s, so inserted text is not searched again: "aaa" with
  // "aa" replaced by "b" gives "ba".
  for (std::size_t at; (at = s.find(old, from)) != TextView::npos; from = at + old.size()) {
    result.append(s.substr(from, at - from));
    result.append(replacement);
  }
  result.append(s.substr(from));
  return result;
}

Text TextFromUtf8(std::string_view utf8) {
  Text out;
  out.reserve(utf8.size());
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const auto* end = p + utf8.size();
  auto continuation = [&](const unsigned char* at) { return at < end && (*at & 0xC0) == 0x80; };
  while (p < end) {
    char32_t c = *p;
    int extra = 0;
    // min is the smallest value that needs this many bytes; it exposes overlong forms such as E0
    // 80 80, which decodes to 0.
    char32_t min = 0;
    if (c < 0x80) {
    } else if (c >= 0xC2 && c <= 0xDF) {
      extra = 1, c &= 0x1F, min = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2, c &= 0x0F, min = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3, c &= 0x07, min = 0x10000;
    } else {
      out.push_back(u'\uFFFD');
      ++p;
      continue;
    }
    const unsigned char* q = p + 1;
    bool ok = true;
    for (int i = 0; i < extra; ++i, ++q) {
      if (!continuation(q)) { ok = false; break; }
      c = (c << 6) | (*q & 0x3F);
    }
    if (!ok || c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      out.push_back(u'\uFFFD');
      // A broken sequence resumes at the byte that broke it, so E3 81 41 gives U+FFFD and then
      // "A". A complete but forbidden one, such as ED A0 80, is skipped whole for a single U+FFFD.
      p = ok ? q : std::max(p + 1, q);
      continue;
    }
    p = q;
    if (c >= 0x10000) {
      // U+1F600 leaves 0xF600, which splits into D83D and DE00.
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

std::string Utf8FromText(TextView text) {
  std::string out;
  AppendUtf8(text, out);
  return out;
}

void AppendUtf8(TextView text, std::string& out) {
  // Sized first, then filled through a pointer: whole pages pass here.
  std::size_t length = 0;
  for (char16_t c : text) length += c < 0x80 ? 1 : c < 0x800 ? 2 : 3;  // a pair: 3 + 3 >= 4
  const std::size_t start = out.size();
  out.resize(start + length);
  char* o = out.data() + start;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c < 0x80) {
      *o++ = static_cast<char>(c);
      continue;
    }
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      // The increment consumes the low half, so the loop does not meet it again as a lone
      // surrogate.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      // U+FFFD takes three bytes, just what the sizing pass counted for a surrogate.
      c = 0xFFFD;
    }
    if (c < 0x800) {
      *o++ = static_cast<char>(0xC0 | (c >> 6));
      *o++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      *o++ = static_cast<char>(0xE0 | (c >> 12));
      *o++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *o++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
      *o++ = static_cast<char>(0xF0 | (c >> 18));
      *o++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      *o++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *o++ = static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  // Cuts the surplus, two bytes for each pair; what out held before the call stays in front.
  out.resize(static_cast<std::size_t>(o - out.data()));
}

}  // namespace hlc
