#include "server_check/page_links.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include "server_check/server_url.h"

namespace hlc {
namespace {

// The planner compares names with these on nearly every tag: their length
// is known when compiled.
using std::literals::string_view_literals::operator""sv;

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f'; }
bool IsBlankByte(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

// The 0-based index of `word` at or after `from`, without regard to ASCII
// case; npos when there is none.
std::size_t FindIgnoringAsciiCase(TextView s, TextView word, std::size_t from = 0) {
  if (word.size() > s.size()) return TextView::npos;
  for (std::size_t i = from; i + word.size() <= s.size(); ++i) {
    if (EqualsIgnoringAsciiCase(s.substr(i, word.size()), word)) return i;
  }
  return TextView::npos;
}

TextView Trimmed(TextView s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// As TextFromUtf8 into `out`, whose room is used again; ASCII, which most
// names and values are, goes straight.
void AssignFromUtf8(std::string_view utf8, Text& out) {
  out.resize(utf8.size());
  char16_t* o = out.data();
  for (char c : utf8) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      out = TextFromUtf8(utf8);
      return;
    }
    *o++ = static_cast<char16_t>(c);
  }
}

void AssignFromXml(const xmlChar* s, Text& out) {
  if (s) {
    AssignFromUtf8(reinterpret_cast<const char*>(s), out);
  } else {
    out.clear();
  }
}

// One attribute as the page writes it, found again in the start tag's bytes:
// libxml2 gives names in lower case and values decoded, but not where they
// stand or how they were quoted.
struct RawAttribute {
  std::string_view name;     // as written, in any case
  std::string_view written;  // the name up to where the value starts
  std::size_t offset;        // of the name, in the page's bytes
};

// Into `out`, which a reader keeps from tag to tag.
void SplitStartTag(std::string_view bytes, std::size_t begin, std::size_t end,
                   std::vector<RawAttribute>& out) {
  out.clear();
  std::size_t p = begin + 1;
  while (p < end && !IsBlankByte(bytes[p]) && bytes[p] != '/') ++p;  // the tag name
  while (p < end) {
    while (p < end && (IsBlankByte(bytes[p]) || bytes[p] == '/')) ++p;
    if (p >= end) break;
    const std::size_t nameStart = p;
    while (p < end && !IsBlankByte(bytes[p]) && bytes[p] != '=' && bytes[p] != '/') ++p;
    if (p == nameStart) ++p;  // a lone "=": step over it
    RawAttribute attribute{bytes.substr(nameStart, p - nameStart), {}, nameStart};
    std::size_t q = p;
    while (q < end && IsBlankByte(bytes[q])) ++q;
    if (q < end && bytes[q] == '=') {
      ++q;
      while (q < end && IsBlankByte(bytes[q])) ++q;
      if (q < end && (bytes[q] == '"' || bytes[q] == '\'')) {
        const char quote = bytes[q++];
        attribute.written = bytes.substr(nameStart, q - nameStart);
        while (q < end && bytes[q] != quote) ++q;
        p = q + 1;
      } else {
        attribute.written = bytes.substr(nameStart, q - nameStart);
        while (q < end && !IsBlankByte(bytes[q])) ++q;
        p = q;
      }
    } else {
      attribute.written = bytes.substr(nameStart, p - nameStart);
    }
    out.push_back(attribute);
  }
}

// Whether `raw` is `lower` (in lower case, as the parser gives names) in
// some case.
bool IsNameInAnyCase(std::string_view raw, std::string_view lower) {
  if (raw.size() != lower.size()) return false;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    char c = raw[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}

bool LooksLikePicture(TextView name) {
  static constexpr TextView kExtensions[] = {u".gif", u".jpg", u".jpeg", u".png",
                                             u".bmp", u".svg", u".webp", u".ico"};
  for (TextView extension : kExtensions) {
    if (name.size() > extension.size() &&
        EqualsIgnoringAsciiCase(name.substr(name.size() - extension.size()), extension)) {
      return true;
    }
  }
  return false;
}

// What the link check's mouse-over scan takes from this value: the first
// apostrophe-quoted text after the first comma.
Text CheckSwapName(TextView value) {
  std::size_t comma = value.find(u',');
  if (comma == TextView::npos) return {};
  std::size_t open = value.find(u'\'', comma);
  if (open == TextView::npos) return {};
  std::size_t close = value.find(u'\'', open + 1);
  if (close == TextView::npos) return {};
  return Text(value.substr(open + 1, close - open - 1));
}

// The URL of a refresh's content ("5; URL='x.htm'"), empty when it has none.
Text RefreshTarget(TextView content) {
  std::size_t p = 0;
  while (p < content.size() && (IsBlank(content[p]) || (content[p] >= u'0' && content[p] <= u'9') ||
                                content[p] == u'.')) {
    ++p;
  }
  if (p < content.size() && (content[p] == u';' || content[p] == u',')) ++p;
  while (p < content.size() && IsBlank(content[p])) ++p;
  TextView rest = content.substr(p);
  if (rest.size() >= 3 && EqualsIgnoringAsciiCase(rest.substr(0, 3), u"url")) {
    TextView after = Trimmed(rest.substr(3));
    if (!after.empty() && after[0] == u'=') rest = Trimmed(after.substr(1));
  }
  if (!rest.empty() && (rest[0] == u'"' || rest[0] == u'\'')) {
    const char16_t quote = rest[0];
    rest.remove_prefix(1);
    rest = rest.substr(0, rest.find(quote));
  }
  return Text(Trimmed(rest));
}

// "text/html; charset=Shift_JIS" -> "Shift_JIS".
std::optional<Text> CharsetOfContentType(TextView content) {
  std::size_t at = FindIgnoringAsciiCase(content, u"charset");
  if (at == TextView::npos) return std::nullopt;
  TextView rest = Trimmed(content.substr(at + 7));
  if (rest.empty() || rest[0] != u'=') return std::nullopt;
  rest = Trimmed(rest.substr(1));
  if (!rest.empty() && (rest[0] == u'"' || rest[0] == u'\'')) rest.remove_prefix(1);
  std::size_t end = 0;
  while (end < rest.size() && !IsBlank(rest[end]) && rest[end] != u';' && rest[end] != u'"' &&
         rest[end] != u'\'') {
    ++end;
  }
  if (end == 0) return std::nullopt;
  return Text(rest.substr(0, end));
}

// The candidates' URLs of a srcset value ("a.png 1x, b.png 2x").
std::vector<Text> SrcsetUrls(TextView value) {
  std::vector<Text> urls;
  std::size_t p = 0;
  while (p < value.size()) {
    while (p < value.size() && (IsBlank(value[p]) || value[p] == u',')) ++p;
    std::size_t start = p;
    while (p < value.size() && !IsBlank(value[p])) ++p;
    TextView url = value.substr(start, p - start);
    bool endsCandidate = false;
    while (!url.empty() && url.back() == u',') url.remove_suffix(1), endsCandidate = true;
    if (!url.empty()) urls.emplace_back(url);
    if (!endsCandidate) {
      while (p < value.size() && value[p] != u',') ++p;  // the descriptors
    }
  }
  return urls;
}

// Writes t[i] (with the low half of a pair at t[i + 1]) at `o` in UTF-8,
// at most 3 bytes a unit; gives the units taken. A lone half becomes
// U+FFFD, as in Utf8FromText.
std::size_t PutUtf8(TextView t, std::size_t i, char*& o) {
  char32_t c = t[i];
  std::size_t taken = 1;
  if (c < 0x80) {
    *o++ = static_cast<char>(c);
    return 1;
  }
  if (c >= 0xD800 && c <= 0xDBFF && i + 1 < t.size() && t[i + 1] >= 0xDC00 && t[i + 1] <= 0xDFFF) {
    c = 0x10000 + ((c - 0xD800) << 10) + (t[i + 1] - 0xDC00);
    taken = 2;
  } else if (c >= 0xD800 && c <= 0xDFFF) {
    c = 0xFFFD;
  }
  if (c < 0x800) {
    *o++ = static_cast<char>(0xC0 | (c >> 6));
  } else if (c < 0x10000) {
    *o++ = static_cast<char>(0xE0 | (c >> 12));
    *o++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  } else {
    *o++ = static_cast<char>(0xF0 | (c >> 18));
    *o++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    *o++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  }
  *o++ = static_cast<char>(0x80 | (c & 0x3F));
  return taken;
}

// EqualsIgnoringAsciiCase, here where the compiler can put it in line: the
// planner asks it of nearly every tag.
inline bool SameIgnoringAsciiCase(TextView a, TextView b) {
  if (a.size() != b.size()) return false;
  auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? c + (u'a' - u'A') : c; };
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

bool StartsWithIgnoringAsciiCase(TextView s, std::size_t at, TextView word) {
  return s.size() - at >= word.size() && SameIgnoringAsciiCase(s.substr(at, word.size()), word);
}

// The index of the first `c` in `s` at or after `from`, or npos: eight
// units at a time where the machine can, for most of a page is looked
// through this way.
std::size_t FindFast(TextView s, char16_t c, std::size_t from = 0) {
  std::size_t i = from;
#if defined(__SSE2__)
  const __m128i wanted = _mm_set1_epi16(static_cast<short>(c));
  for (; i + 8 <= s.size(); i += 8) {
    const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i));
    const int mask = _mm_movemask_epi8(_mm_cmpeq_epi16(units, wanted));
    if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask))) / 2;
  }
#endif
  for (; i < s.size(); ++i) {
    if (s[i] == c) return i;
  }
  return TextView::npos;
}

std::size_t CountUnit(TextView s, char16_t c) {
  std::size_t count = 0, i = 0;
#if defined(__SSE2__)
  // Eight counts side by side, each taken in before it can overflow.
  const __m128i wanted = _mm_set1_epi16(static_cast<short>(c));
  while (i + 8 <= s.size()) {
    __m128i counts = _mm_setzero_si128();
    for (int k = 0; k < 0x7FFF && i + 8 <= s.size(); ++k, i += 8) {
      const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i));
      counts = _mm_sub_epi16(counts, _mm_cmpeq_epi16(units, wanted));
    }
    alignas(16) std::int32_t sums[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(sums), _mm_madd_epi16(counts, _mm_set1_epi16(1)));
    count += static_cast<std::size_t>(sums[0] + sums[1] + sums[2] + sums[3]);
  }
#endif
  for (; i < s.size(); ++i) count += s[i] == c;
  return count;
}

// Copies t[i, limit) to `o` as long as its units are ASCII other than "<",
// ">" and line breaks, which is most of a page; gives where it stopped.
std::size_t CopyPlainAscii(TextView t, std::size_t i, std::size_t limit, char*& o) {
#if defined(__SSE2__)
  const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF80));
  const __m128i lt = _mm_set1_epi16(u'<'), gt = _mm_set1_epi16(u'>'), nl = _mm_set1_epi16(u'\n');
  const __m128i zero = _mm_setzero_si128();
  auto plainMask = [&](__m128i units) {
    const __m128i special =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(units, lt), _mm_cmpeq_epi16(units, gt)),
                     _mm_or_si128(_mm_cmpeq_epi16(units, nl),
                                  _mm_xor_si128(_mm_cmpeq_epi16(_mm_and_si128(units, high), zero),
                                                _mm_set1_epi16(-1))));
    return _mm_movemask_epi8(special);
  };
  for (; i + 8 <= limit; i += 8) {
    const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t.data() + i));
    const int special = plainMask(units);
    if (special != 0) {
      const auto plain = static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(special))) / 2;
      // The plain units before the first other one are ASCII: packing them
      // is exact.
      _mm_storel_epi64(reinterpret_cast<__m128i*>(o), _mm_packus_epi16(units, units));
      o += plain;
      return i + plain;
    }
    _mm_storel_epi64(reinterpret_cast<__m128i*>(o), _mm_packus_epi16(units, units));
    o += 8;
  }
#endif
  for (; i < limit; ++i) {
    const char16_t c = t[i];
    if (c >= 0x80 || c == u'<' || c == u'>' || c == u'\n') break;
    *o++ = static_cast<char>(c);
  }
  return i;
}

bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool IsAsciiAlnum(char16_t c) { return IsAsciiLetter(c) || (c >= u'0' && c <= u'9'); }
// The parser's blanks in markup: no form feed.
bool IsParserBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }
// What the parser takes into an element or attribute name.
bool IsNameUnit(char16_t c) {
  return IsAsciiAlnum(c) || c == u':' || c == u'-' || c == u'_' || c == u'.';
}

// A stretch of the page's text that the parser is not given.
struct Drop {
  std::size_t from, to;
};

// Whether the reading looks at the attribute `n`, in lower case as the
// parser gives names: the ones that hold links, and those that say what the
// others mean or name an anchor. Asked of every attribute, so by length.
bool IsReadAttribute(std::string_view n) {
  switch (n.size()) {
    case 2: return n == "id";
    case 3: return n == "src" || n == "rel";
    case 4: return n == "href" || n == "data" || n == "name";
    case 5: return n == "style" || n == "value";
    case 6: return n == "usemap" || n == "poster" || n == "action" || n == "srcset";
    case 7: return n == "archive" || n == "charset" || n == "content";
    case 8: return n == "longdesc" || n == "codebase";
    case 10: return n == "background" || n == "http-equiv" || n == "onmouseout";
    case 11: return n == "onmouseover";
    default: return false;
  }
}

// The same of a name as the page writes it, in any case.
bool IsReadAttributeName(TextView name) {
  char lower[11];
  if (name.size() > sizeof lower) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    char16_t c = name[i];
    if (c >= u'A' && c <= u'Z') c += u'a' - u'A';
    if (c >= 0x80) return false;
    lower[i] = static_cast<char>(c);
  }
  return IsReadAttribute(std::string_view(lower, name.size()));
}

// What the parser need not see of a page: in the body, its text, comments,
// the insides of scripts, tags without an attribute that the reading looks
// at, and in the other tags the attributes that it does not look at. The
// reading takes nothing from them, and the parser's element stack, which
// tags change, matters only where it decides whether an html, head or body
// start tag counts; so nothing is left out before the last of those. (It
// also decides what an end tag at the very start of a script closes: such
// pages keep everything.) The page is followed token by token as libxml2's
// HTML parser (2.9) splits it; where a token's splitting is not certain,
// nothing is left out.
class DropPlanner {
 public:
  explicit DropPlanner(TextView t) : t_(t) {}

  // Ranges in page order; `zoneStart` says from where on text runs are
  // not cut by Shorten's rule (npos when nothing is left out).
  void Plan(std::size_t& zoneStart, std::vector<Drop>& drops) {
    zoneStart = TextView::npos;
    drops.clear();
    bool nul = false;
    const std::size_t last = LastStructuralTag(nul);
    if (nul) return;
    std::size_t p = 0;
    const std::size_t n = t_.size();
    auto drop = [&](std::size_t from, std::size_t to) {
      if (from >= to) return;
      if (zoneStart == TextView::npos) zoneStart = from;
      if (!drops.empty() && drops.back().to == from) {
        drops.back().to = to;
      } else {
        drops.push_back({from, to});
      }
    };
    // Whether the token at `at` lies where leaving out is allowed.
    auto inZone = [&](std::size_t at) { return last == TextView::npos || at > last; };
    while (p < n) {
      std::size_t lt = FindFast(t_, u'<', p);
      if (lt == TextView::npos) lt = n;
      // A "<" that the parser takes as text goes with the run.
      while (lt + 1 < n && IsTextAfterLt(t_[lt + 1])) {
        lt = FindFast(t_, u'<', lt + 1);
        if (lt == TextView::npos) lt = n;
      }
      if (lt > p && inZone(p)) drop(p, lt);
      if (lt + 1 >= n) {
        p = n;
        break;
      }
      p = lt;
      const char16_t next = t_[p + 1];
      std::size_t end = 0;
      if (next == u'/') {
        if (p + 2 >= n || !IsAsciiLetter(t_[p + 2])) break;
        std::size_t q = p + 2;
        while (q < n && IsNameUnit(t_[q])) ++q;
        const TextView name = t_.substr(p + 2, q - p - 2);
        const std::size_t gt = FindFast(t_, u'>', q);
        if (gt == TextView::npos) break;
        end = gt + 1;
        if (inZone(p) && !IsStructural(name)) drop(p, end);
      } else if (next == u'!') {
        if (StartsWithIgnoringAsciiCase(t_, p, u"<!--"sv)) {
          const std::size_t a = t_.find(u"-->", p + 4), b = t_.find(u"--!>", p + 4);
          if (a == TextView::npos && b == TextView::npos) break;
          end = a < b ? a + 3 : b + 4;
          if (inZone(p)) drop(p, end);
        } else if (StartsWithIgnoringAsciiCase(t_, p, u"<!doctype"sv)) {
          const std::size_t gt = FindFast(t_, u'>', p);
          if (gt == TextView::npos) break;
          const TextView decl = t_.substr(p, gt - p);
          const auto dq = std::count(decl.begin(), decl.end(), u'"');
          const auto sq = std::count(decl.begin(), decl.end(), u'\'');
          if (!((dq % 2 == 0 && sq == 0) || (sq % 2 == 0 && dq == 0))) break;
          end = gt + 1;
        } else {
          break;
        }
      } else if (IsAsciiLetter(next)) {
        StartTag tag;
        std::size_t q = p + 1;
        while (q < n && IsNameUnit(t_[q])) ++q;
        if (q - p - 1 >= kLongName) break;
        const TextView name = t_.substr(p + 1, q - p - 1);
        if (!EndOfStartTag(q, tag)) break;
        end = q;
        if (inZone(p) && !IsStructural(name) && !IsRawText(name)) {
          if (!tag.readAttributes) {
            drop(p, end);
          } else {
            for (const Drop& unread : unread_) drop(unread.from, unread.to);
          }
        }
        const bool selfClosed = tag.selfClosed;
        if (IsRawText(name) && !selfClosed) {
          // Raw text up to the first "</name"; where a longer name follows
          // ("</scripts"), the parser reads on, and so is not followed. Nor
          // is raw text that starts with "<": the parser takes an end tag
          // there as markup, and what it closes depends on the elements
          // open.
          std::size_t close = FindCloseTag(end, name);
          if (close != TextView::npos && close + 2 + name.size() < n &&
              IsNameUnit(t_[close + 2 + name.size()])) {
            close = TextView::npos;
          }
          if (end < n && t_[end] == u'<' && close != end) break;
          if (close == TextView::npos) break;
          if (inZone(p) && EqualsIgnoringAsciiCase(name, u"script"sv)) drop(end, close);
          const std::size_t gt = FindFast(t_, u'>', close);
          if (gt == TextView::npos) break;
          end = gt + 1;
        }
      } else {
        break;
      }
      p = end;
    }
    // Past a token not followed, the parser's element stack is no longer
    // the same as for the whole page, and what comes after might depend on
    // it: then nothing is left out.
    if (p < n) {
      zoneStart = TextView::npos;
      drops.clear();
    }
  }

 private:
  static constexpr std::size_t kLongName = 90;  // the parser cuts names at 100

  // After "<": what the parser reads as text, "<" and all.
  static bool IsTextAfterLt(char16_t c) {
    return IsParserBlank(c) || c == u'<' || c == u'=' || c == u'>' || (c >= u'0' && c <= u'9');
  }

  static bool IsStructural(TextView name) {
    return name.size() == 4 &&
           (SameIgnoringAsciiCase(name, u"html"sv) || SameIgnoringAsciiCase(name, u"head"sv) ||
            SameIgnoringAsciiCase(name, u"body"sv));
  }
  static bool IsRawText(TextView name) {
    return SameIgnoringAsciiCase(name, u"script"sv) || SameIgnoringAsciiCase(name, u"style"sv);
  }

  // Where the last "<html", "<head" or "<body" stands that may be such a
  // start tag, wherever it is; npos when there is none. Says too whether
  // the page holds a NUL, in the same pass over it.
  std::size_t LastStructuralTag(bool& nul) const {
    std::size_t last = TextView::npos;
    for (std::size_t at = FindLtOrNul(0, nul); at != TextView::npos; at = FindLtOrNul(at + 1, nul)) {
      if (at + 5 > t_.size()) {
        if (t_.substr(at).find(u'\0') != TextView::npos) nul = true;
        break;
      }
      const TextView word = t_.substr(at + 1, 4);
      if (!IsStructural(word)) continue;
      if (at + 5 < t_.size() && IsAsciiAlnum(t_[at + 5])) continue;
      last = at;
    }
    return last;
  }

  // The first "<" at or after `from`, as FindFast; a NUL on the way sets
  // `nul`.
  std::size_t FindLtOrNul(std::size_t from, bool& nul) const {
    std::size_t i = from;
#if defined(__SSE2__)
    const __m128i lt = _mm_set1_epi16(u'<'), zero = _mm_setzero_si128();
    for (; i + 8 <= t_.size(); i += 8) {
      const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t_.data() + i));
      const int nuls = _mm_movemask_epi8(_mm_cmpeq_epi16(units, zero));
      const int lts = _mm_movemask_epi8(_mm_cmpeq_epi16(units, lt));
      if (nuls != 0) nul = true;
      if (lts != 0) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(lts))) / 2;
    }
#endif
    for (; i < t_.size(); ++i) {
      if (t_[i] == u'<') return i;
      if (t_[i] == u'\0') nul = true;
    }
    return TextView::npos;
  }

  // The first "</name" at or after `from`, in any case.
  std::size_t FindCloseTag(std::size_t from, TextView name) const {
    for (std::size_t at = FindFast(t_, u'<', from); at != TextView::npos;
         at = FindFast(t_, u'<', at + 1)) {
      if (at + 1 < t_.size() && t_[at + 1] == u'/' && StartsWithIgnoringAsciiCase(t_, at + 2, name)) {
        return at;
      }
    }
    return TextView::npos;
  }

  struct StartTag {
    // An attribute that the reading looks at, or a token that is not an
    // attribute at all.
    bool readAttributes = false;
    bool selfClosed = false;
  };

  // Moves `q` (after a start tag's name) past the tag's end as the parser
  // finds it; false where it is not found or not certain. Leaves in
  // unread_ the attributes that the reading does not look at, when all of
  // the tag's are name=value or a bare name.
  bool EndOfStartTag(std::size_t& q, StartTag& tag) {
    unread_.clear();
    bool whole = false;  // the tag is kept as it is
    const std::size_t n = t_.size();
    auto skipBlanks = [&] {
      while (q < n && IsParserBlank(t_[q])) ++q;
    };
    for (;;) {
      skipBlanks();
      if (q >= n) return false;
      if (t_[q] == u'>') {
        ++q;
        return true;
      }
      if (t_[q] == u'/' && q + 1 < n && t_[q + 1] == u'>') {
        q += 2;
        tag.selfClosed = true;
        return true;
      }
      const char16_t c = t_[q];
      if (IsAsciiLetter(c) || c == u'_' || c == u':' || c == u'.') {
        const std::size_t nameStart = q;
        while (q < n && IsNameUnit(t_[q])) ++q;
        if (q - nameStart >= kLongName) return false;
        const bool read = IsReadAttributeName(t_.substr(nameStart, q - nameStart));
        if (read) tag.readAttributes = true;
        // An attribute's end is where its value ends, or its name.
        std::size_t attributeEnd = q;
        skipBlanks();
        if (q < n && t_[q] == u'=') {
          ++q;
          skipBlanks();
          if (q < n && (t_[q] == u'"' || t_[q] == u'\'')) {
            const std::size_t close = FindFast(t_, t_[q], q + 1);
            if (close == TextView::npos) return false;
            q = close + 1;
          } else {
            while (q < n && !IsParserBlank(t_[q]) && t_[q] != u'>') ++q;
          }
          attributeEnd = q;
        }
        if (!read && !whole) unread_.push_back({nameStart, attributeEnd});
      } else {
        // Not a name: the parser passes over it up to a blank or the end.
        // The tag is then kept whole.
        tag.readAttributes = whole = true;
        unread_.clear();
        while (q < n && !IsParserBlank(t_[q]) && t_[q] != u'>' &&
               !(t_[q] == u'/' && q + 1 < n && t_[q + 1] == u'>')) {
          ++q;
        }
      }
    }
  }

  TextView t_;
  std::vector<Drop> unread_;  // of the start tag at hand
};

}  // namespace

// Very large room goes back when its page is read.
struct PageLinksRoom::Scratch {
  static constexpr std::size_t kKept = std::size_t{4} << 20;  // bytes
  static constexpr int kKeptNames = 10000;  // the parser's interned names

  char* Bytes(std::size_t size) {
    if (size > capacity) {
      bytes.reset();
      capacity = size + size / 4;
      bytes.reset(new char[capacity]);
    }
    return bytes.get();
  }

  // The parser of the pages before, reset after each: its names stay
  // interned and its stacks allocated.
  htmlParserCtxtPtr Parser() {
    if (!parser) parser.reset(htmlNewParserCtxt());
    return parser.get();
  }

  bool Large() const {
    return capacity > kKept || links.capacity() * sizeof(FoundLink) > kKept ||
           (parser && xmlDictSize(parser->dict) > kKeptNames) ||
           (newlines.capacity() + cuts.capacity()) * sizeof(std::size_t) > kKept ||
           drops.capacity() * sizeof(Drop) > kKept;
  }

  std::unique_ptr<char[]> bytes;
  std::size_t capacity = 0;
  std::vector<std::size_t> newlines, cuts;
  std::vector<Drop> drops;
  std::vector<FoundLink> links;
  struct FreeParser {
    void operator()(htmlParserCtxtPtr ctxt) const { htmlFreeParserCtxt(ctxt); }
  };
  std::unique_ptr<htmlParserCtxt, FreeParser> parser;
  bool taken = false;  // by a reader: one within another makes its own
};

PageLinksRoom::PageLinksRoom() : scratch_(std::make_unique<Scratch>()) {}
PageLinksRoom::~PageLinksRoom() = default;

namespace {

using Scratch = PageLinksRoom::Scratch;

class PageReader {
 public:
  // kShortened: the page's text runs passed to the parser cut short (see
  // Shorten); kDropped: also what DropPlanner finds the parser need not
  // see. The reading is the same, or Read says it cannot be.
  enum Mode { kWhole, kShortened, kDropped };
  // `scratch`: room to work in, or null.
  PageReader(TextView pageText, Mode mode, Scratch* scratch) {
    if (scratch != nullptr && !scratch->taken) {
      scratch->taken = true;
      scratch_ = scratch;
      newlines_.swap(scratch->newlines);
      cuts_.swap(scratch->cuts);
      drops_.swap(scratch->drops);
      links_.links.swap(scratch->links);
    }
    if (mode != kWhole) {
      Shorten(pageText, mode == kDropped);
    } else {
      whole_ = Utf8FromText(pageText);
      bytes_ = whole_;
      for (std::size_t at = 0; (at = bytes_.find('\n', at)) != std::string::npos; ++at) {
        newlines_.push_back(at);
      }
    }
  }

  ~PageReader() {
    if (scratch_ == nullptr) return;
    newlines_.clear(), cuts_.clear(), drops_.clear(), links_.links.clear();
    newlines_.swap(scratch_->newlines);
    cuts_.swap(scratch_->cuts);
    drops_.swap(scratch_->drops);
    links_.links.swap(scratch_->links);
    scratch_->taken = false;
    if (scratch_->Large()) *scratch_ = Scratch();
  }
  PageReader(const PageReader&) = delete;
  PageReader& operator=(const PageReader&) = delete;

  /// Null when a cut text run turned out not to be text to the parser.
  std::optional<PageLinks> Read() {
    static std::once_flag initialized;
    std::call_once(initialized, [] { xmlInitParser(); });
    std::unique_ptr<htmlParserCtxt, Scratch::FreeParser> own;
    htmlParserCtxtPtr ctxt = nullptr;
    if (scratch_ != nullptr) {
      ctxt = scratch_->Parser();
    } else {
      own.reset(htmlNewParserCtxt());
      ctxt = own.get();
    }
    if (!ctxt || bytes_.empty()) return TakeLinks();
    // A copy: this parser goes wrong on a buffer it cannot move within.
    xmlParserInputBufferPtr buffer = xmlParserInputBufferCreateMem(
        bytes_.data(), static_cast<int>(bytes_.size()), XML_CHAR_ENCODING_NONE);
    if (!buffer) return TakeLinks();
    xmlParserInputPtr input = xmlNewIOInputStream(ctxt, buffer, XML_CHAR_ENCODING_NONE);
    if (!input) {
      xmlFreeParserInputBuffer(buffer);
      return TakeLinks();
    }
    inputPush(ctxt, input);
    ctxt_ = ctxt;
    // Nothing to guess: the bytes are UTF-8.
    xmlSwitchEncoding(ctxt, XML_CHAR_ENCODING_UTF8);
    std::memset(ctxt->sax, 0, sizeof *ctxt->sax);
    ctxt->sax->startElement = &PageReader::StartElement;
    ctxt->sax->endElement = &PageReader::EndElement;
    ctxt->sax->cdataBlock = &PageReader::RawText;
    ctxt->userData = this;
    // The bytes are the page's text in UTF-8 already: a charset that the page
    // declares must not make the parser decode them again.
    htmlCtxtUseOptions(ctxt, HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                                 HTML_PARSE_NONET | HTML_PARSE_IGNORE_ENC | HTML_PARSE_NOIMPLIED);
    htmlParseDocument(ctxt);
    // The copy goes now; the context stays for the next page.
    if (!own) htmlCtxtReset(ctxt);
    if (cutInMarkup_) return std::nullopt;
    std::sort(links_.anchors.begin(), links_.anchors.end());
    links_.anchors.erase(std::unique(links_.anchors.begin(), links_.anchors.end()),
                         links_.anchors.end());
    return TakeLinks();
  }

 private:
  // The reading, its links in a list of their own size: the list they
  // were gathered in stays in the scratch room.
  PageLinks TakeLinks() {
    PageLinks out;
    out.links.assign(std::make_move_iterator(links_.links.begin()),
                     std::make_move_iterator(links_.links.end()));
    links_.links.clear();
    out.anchors = std::move(links_.anchors);
    out.base = std::move(links_.base);
    out.declaredCharset = std::move(links_.declaredCharset);
    out.charsetLine = links_.charsetLine;
    return out;
  }

  // The parser spends most of a page's time on its text between the tags,
  // a character at a time, and the reading needs none of it. So a run of
  // text after a ">", up to the next "<" or ">", goes to the parser cut to
  // its last characters: still not blank when it was not (which is all the
  // parser asks of text), and still ending as it did, so a comment still
  // ends at its "-->" or "--!>". Runs with quotes or NUL stay whole, and so
  // does everything in <style>, whose text is read. Where the ">" stood
  // inside a start tag's quoted value, the cut is in the tag: the value
  // holds a ">", Read sees it and the page is read again uncut. Line
  // numbers count the lines cut out. Dropped ranges go the same way, and
  // their text is not cut again.
  void Shorten(TextView t, bool dropping) {
    static constexpr std::size_t kShortestCut = 24;
    std::size_t zoneStart = TextView::npos;
    std::vector<Drop>& drops = drops_;
    if (dropping) DropPlanner(t).Plan(zoneStart, drops);
    std::size_t nextDrop = 0;
    std::size_t dropAt = drops.empty() ? TextView::npos : drops[0].from;
    // At most 3 bytes a unit, and not filled first: most of it is written
    // once, the rest never read.
    const std::size_t room = 3 * t.size() + 1;
    char* first = scratch_ != nullptr ? scratch_->Bytes(room) : nullptr;
    if (!first) {
      buffer_.reset(new char[room]);
      first = buffer_.get();
    }
    char* o = first;
    bool inStyle = false;
    for (std::size_t i = 0; i < t.size();) {
      i = CopyPlainAscii(t, i, std::min(dropAt, t.size()), o);
      if (i == t.size()) break;
      if (i == dropAt) {
        const Drop& d = drops[nextDrop];
        const auto cutAt = static_cast<std::size_t>(o - first);
        newlines_.insert(newlines_.end(),
                         CountUnit(t.substr(d.from, d.to - d.from), u'\n'),
                         cutAt);
        cuts_.push_back(cutAt);
        i = d.to;
        dropAt = ++nextDrop < drops.size() ? drops[nextDrop].from : TextView::npos;
        continue;
      }
      const char16_t c = t[i];
      if (c == u'<' && i + 1 < t.size() && (t[i + 1] == u'/' || (t[i + 1] | 0x20) == u's')) {
        if (StartsWithIgnoringAsciiCase(t, i + 1, u"style"sv)) {
          const std::size_t after = i + 6;
          if (after == t.size() || IsBlank(t[after]) || t[after] == u'>' || t[after] == u'/') {
            inStyle = true;
          }
        } else if (StartsWithIgnoringAsciiCase(t, i + 1, u"/style"sv)) {
          inStyle = false;
        }
      }
      if (c == u'\n') newlines_.push_back(static_cast<std::size_t>(o - first));
      i += PutUtf8(t, i, o);
      if (c != u'>' || inStyle || i >= zoneStart) continue;
      std::size_t end = i;
      bool blank = true, whole = false;
      std::size_t lastSeen = i;  // the last character that is not blank
      for (; end < t.size() && t[end] != u'<' && t[end] != u'>'; ++end) {
        const char16_t u = t[end];
        if (u == u'"' || u == u'\'' || u == 0) whole = true;
        if (!IsBlank(u)) blank = false, lastSeen = end;
      }
      if (whole || blank || end == t.size() || end - i < kShortestCut) continue;
      std::size_t keep = std::min(lastSeen, end - 3);
      if (keep > i && t[keep] >= 0xDC00 && t[keep] <= 0xDFFF) --keep;  // not half a pair
      const auto cutAt = static_cast<std::size_t>(o - first);
      for (std::size_t u = i; u < keep; ++u) {
        if (t[u] == u'\n') newlines_.push_back(cutAt);
      }
      cuts_.push_back(cutAt);
      i = keep;
    }
    *o = '\0';  // as the parser's buffers end
    bytes_ = std::string_view(first, static_cast<std::size_t>(o - first));
  }

  // Whether a cut lies in (from, to] of the bytes.
  bool CutWithin(std::size_t from, std::size_t to) const {
    auto it = std::upper_bound(cuts_.begin(), cuts_.end(), from);
    return it != cuts_.end() && *it <= to;
  }

  int LineAt(std::size_t offset) const {
    return 1 + static_cast<int>(std::lower_bound(newlines_.begin(), newlines_.end(), offset) -
                                newlines_.begin());
  }

  static void StartElement(void* data, const xmlChar* name, const xmlChar** atts) {
    static_cast<PageReader*>(data)->OnStartElement(reinterpret_cast<const char*>(name), atts);
  }
  static void EndElement(void* data, const xmlChar* name) {
    auto* reader = static_cast<PageReader*>(data);
    if (std::strcmp(reinterpret_cast<const char*>(name), "style") == 0) {
      reader->inStyle_ = false;
      if (reader->CutWithin(reader->styleStart_, reader->Offset())) reader->cutInMarkup_ = true;
    }
  }
  static void RawText(void* data, const xmlChar* text, int length) {
    static_cast<PageReader*>(data)->OnRawText(reinterpret_cast<const char*>(text), length);
  }

  // Where the parser stands in the page's bytes.
  std::size_t Offset() const {
    const xmlParserInputPtr input = ctxt_->input;
    return static_cast<std::size_t>(input->consumed) +
           static_cast<std::size_t>(input->cur - input->base);
  }

  void OnRawText(const char* text, int length) {
    if (!inStyle_) return;
    const std::string_view chunk(text, static_cast<std::size_t>(length));
    // The parser has just read the chunk; each of its line breaks stood as
    // CR LF in the page.
    const int breaks = static_cast<int>(std::count(chunk.begin(), chunk.end(), '\n'));
    const int firstLine = LineAt(Offset()) - breaks;
    for (FoundLink& link : ReadStyleUrls(TextFromUtf8(chunk), firstLine)) {
      link.attribute = u"style";
      links_.links.push_back(std::move(link));
    }
  }

  void OnStartElement(const char* element, const xmlChar** atts) {
    const std::string_view tag(element);
    // The start tag's bytes: the parser stands at its closing ">".
    const std::size_t end = std::min(Offset(), bytes_.size());
    const std::size_t begin = end == 0 ? std::string::npos : bytes_.rfind('<', end - 1);
    // A ">" in a value may be where a run was cut: the value would not be
    // the page's. Such pages are read again uncut.
    if (atts && !cuts_.empty() && cuts_.front() <= end) {
      for (const xmlChar** a = atts; a[0]; a += 2) {
        if (a[1] && std::strchr(reinterpret_cast<const char*>(a[1]), '>')) cutInMarkup_ = true;
      }
    }
    if (tag == "style") inStyle_ = true, styleStart_ = end;
    if (!atts) return;

    std::vector<RawAttribute>& raw = raw_;
    raw.clear();
    if (begin != std::string::npos) SplitStartTag(bytes_, begin, end, raw);
    std::size_t nextRaw = 0;

    // The slots of earlier tags are used again, and their texts' room.
    std::vector<Attribute>& slots = attributes_;
    std::size_t count = 0;
    for (const xmlChar** a = atts; a[0]; a += 2) {
      const std::string_view name(reinterpret_cast<const char*>(a[0]));
      std::size_t r = nextRaw;
      while (r < raw.size() && !IsNameInAnyCase(raw[r].name, name)) ++r;
      if (r < raw.size()) nextRaw = r + 1;
      // Width, alt, class and the like: found again, so that the next
      // attribute is, but not kept.
      if (!IsReadAttribute(name)) continue;
      if (count == slots.size()) slots.emplace_back();
      Attribute& attribute = slots[count++];
      attribute.name = name;
      AssignFromXml(a[1], attribute.value);
      if (r < raw.size()) {
        AssignFromUtf8(raw[r].written, attribute.written);
        attribute.line = LineAt(raw[r].offset);
      } else {
        attribute.written.clear();
        attribute.line = LineAt(end);
      }
    }
    const std::span<Attribute> attributes(slots.data(), count);
    auto find = [&](std::string_view name) -> const Attribute* {
      for (const Attribute& a : attributes) {
        if (a.name == name) return &a;
      }
      return nullptr;
    };

    for (const Attribute& a : attributes) {
      if (a.name == "id") links_.anchors.push_back(a.value);
      if (a.name == "name" && tag != "meta" && tag != "param") links_.anchors.push_back(a.value);
    }

    if (tag == "base") {
      if (const Attribute* href = find("href"); href && !links_.base) links_.base = href->value;
      return;
    }
    if (tag == "meta") {
      ReadMeta(find("charset"), find("http-equiv"), find("content"));
      return;
    }
    if (tag == "param") {
      const Attribute* name = find("name");
      const Attribute* value = find("value");
      if (name && value && EqualsIgnoringAsciiCase(name->value, u"movie")) {
        Add(value->line, value->value, u"value", value->written, LinkSource::kAttribute);
      }
      return;
    }

    const bool sheetLink =
        tag == "link" && find("rel") && FindIgnoringAsciiCase(find("rel")->value, u"stylesheet") !=
                                            TextView::npos;
    const bool object = tag == "object" || tag == "applet";
    Text codebase;
    if (const Attribute* c = find("codebase"); c && object) {
      codebase = Text(Trimmed(c->value));
      if (!codebase.empty() && codebase.back() != u'/') codebase += u'/';
    }
    // Each value is looked at here for the last time: it moves into its link.
    Text name;
    for (Attribute& a : attributes) {
      const std::string_view n = a.name;
      if (IsLinkAttribute(n)) {
        AssignFromUtf8(n, name);
      } else {
        name.clear();
      }
      if (n == "href") {
        Add(a.line, std::move(a.value), name, a.written,
            sheetLink ? LinkSource::kStyleSheetLink : LinkSource::kAttribute);
      } else if (n == "src" || n == "background" || n == "longdesc" || n == "usemap" ||
                 n == "poster" || n == "action" || (n == "data" && object) ||
                 (n == "codebase" && object)) {
        Add(a.line, std::move(a.value), name, a.written, LinkSource::kAttribute);
      } else if (n == "srcset") {
        for (Text& url : SrcsetUrls(a.value)) {
          Add(a.line, std::move(url), name, a.written, LinkSource::kAttribute);
        }
      } else if (n == "archive" && object) {
        for (Text& item : SplitList(a.value)) {
          Add(a.line, codebase + item, name, a.written, LinkSource::kAttribute);
        }
      } else if (n == "style") {
        for (FoundLink& link : ReadStyleUrls(a.value, a.line)) {
          link.attribute = u"style";
          link.written = a.written;
          links_.links.push_back(std::move(link));
        }
      } else if (n == "onmouseover" || n == "onmouseout") {
        AddSwapImages(a.line, a.value, name, a.written);
      }
    }
  }

  static std::vector<Text> SplitList(TextView value) {
    std::vector<Text> items;
    std::size_t p = 0;
    while (p < value.size()) {
      while (p < value.size() && (IsBlank(value[p]) || value[p] == u',')) ++p;
      std::size_t start = p;
      while (p < value.size() && !IsBlank(value[p]) && value[p] != u',') ++p;
      if (p > start) items.emplace_back(value.substr(start, p - start));
    }
    return items;
  }

  void ReadMeta(const auto* charset, const auto* httpEquiv, const auto* content) {
    if (charset && !links_.declaredCharset) {
      links_.declaredCharset = Text(Trimmed(charset->value));
      links_.charsetLine = charset->line;
    }
    if (!httpEquiv || !content) return;
    if (EqualsIgnoringAsciiCase(Trimmed(httpEquiv->value), u"content-type")) {
      if (auto declared = CharsetOfContentType(content->value); declared && !links_.declaredCharset) {
        links_.declaredCharset = std::move(*declared);
        links_.charsetLine = content->line;
      }
    } else if (EqualsIgnoringAsciiCase(Trimmed(httpEquiv->value), u"refresh")) {
      Text target = RefreshTarget(content->value);
      if (!target.empty()) {
        Add(content->line, std::move(target), u"content", content->written, LinkSource::kRefresh);
      }
    }
  }

  void AddSwapImages(int line, TextView value, const Text& name, const Text& written) {
    const Text checkName = written == u"onmouseover=\"" ? CheckSwapName(value) : Text(u"\n");
    for (std::size_t p = 0; p < value.size(); ++p) {
      if (value[p] != u'\'' && value[p] != u'"') continue;
      const std::size_t close = value.find(value[p], p + 1);
      if (close == TextView::npos) break;
      const TextView quoted = value.substr(p + 1, close - p - 1);
      if (LooksLikePicture(Trimmed(quoted))) {
        FoundLink link{line, Text(Trimmed(quoted)), name, written, LinkSource::kSwapImage,
                       Text(quoted) == checkName};
        links_.links.push_back(std::move(link));
      }
      p = close;
    }
  }

  void Add(int line, Text value, const Text& attribute, const Text& written, LinkSource source) {
    // The link check's scans read `src="`, `href="` and `background="` as
    // written, exactly.
    const bool read = (attribute == u"src" || attribute == u"href" || attribute == u"background") &&
                      written.size() == attribute.size() + 2 &&
                      TextView(written).starts_with(attribute) && TextView(written).ends_with(u"=\"");
    links_.links.push_back({line, std::move(value), attribute, written, source, read});
  }

  // The attributes of the start tag at hand, kept from tag to tag.
  struct Attribute {
    std::string_view name;  // the parser's, for the tag at hand
    Text value;
    Text written;
    int line;
  };
  std::vector<Attribute> attributes_;
  std::vector<RawAttribute> raw_;

  static bool IsLinkAttribute(std::string_view n) {
    return n == "href" || n == "src" || n == "background" || n == "longdesc" || n == "usemap" ||
           n == "poster" || n == "action" || n == "data" || n == "codebase" || n == "srcset" ||
           n == "archive" || n == "onmouseover" || n == "onmouseout";
  }

  std::string_view bytes_;  // what the parser reads: whole_, the scratch room's or buffer_
  std::string whole_;
  std::unique_ptr<char[]> buffer_;  // when the scratch room is taken
  Scratch* scratch_ = nullptr;  // taken for this reader
  std::vector<Drop> drops_;
  std::vector<std::size_t> newlines_;  // a cut one where its run was cut
  std::vector<std::size_t> cuts_;      // where text runs were cut, in order
  htmlParserCtxtPtr ctxt_ = nullptr;
  bool inStyle_ = false;
  std::size_t styleStart_ = 0;
  bool cutInMarkup_ = false;
  PageLinks links_;
};

}  // namespace

bool PageLinks::HasAnchor(TextView name) const {
  return std::binary_search(anchors.begin(), anchors.end(), name);
}

PageLinks ReadPageLinks(TextView pageText, PageLinksRoom* room) {
  Scratch* scratch = room != nullptr ? room->scratch() : nullptr;
  for (PageReader::Mode mode : {PageReader::kDropped, PageReader::kShortened}) {
    if (std::optional<PageLinks> links = PageReader(pageText, mode, scratch).Read()) {
      return std::move(*links);
    }
  }
  return *PageReader(pageText, PageReader::kWhole, scratch).Read();
}

PageLinks ReadPageLinksWhole(TextView pageText) {
  return *PageReader(pageText, PageReader::kWhole, nullptr).Read();
}

std::vector<FoundLink> ReadStyleUrls(TextView css, int firstLine) {
  std::vector<FoundLink> out;
  int line = firstLine;
  auto isNameUnit = [](char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
           c == u'-' || c == u'_';
  };
  // Passes over a quoted string that starts at `p`; gives its text.
  auto quoted = [&](std::size_t& p) {
    const char16_t quote = css[p++];
    const std::size_t start = p;
    while (p < css.size() && css[p] != quote && css[p] != u'\n') ++p;
    TextView text = css.substr(start, p - start);
    if (p < css.size() && css[p] == quote) ++p;
    return text;
  };
  for (std::size_t p = 0; p < css.size();) {
    const char16_t c = css[p];
    if (c == u'\n') {
      ++line, ++p;
    } else if (c == u'/' && p + 1 < css.size() && css[p + 1] == u'*') {
      const std::size_t close = css.find(u"*/", p + 2);
      const std::size_t end = close == TextView::npos ? css.size() : close + 2;
      line += static_cast<int>(std::count(css.begin() + p, css.begin() + end, u'\n'));
      p = end;
    } else if (c == u'"' || c == u'\'') {
      quoted(p);
    } else if ((p == 0 || !isNameUnit(css[p - 1])) && p + 4 <= css.size() &&
               EqualsIgnoringAsciiCase(css.substr(p, 4), u"url(")) {
      const int at = line;
      p += 4;
      while (p < css.size() && IsBlank(css[p])) line += css[p++] == u'\n';
      Text value;
      if (p < css.size() && (css[p] == u'"' || css[p] == u'\'')) {
        value = Text(quoted(p));
      } else {
        const std::size_t start = p;
        while (p < css.size() && css[p] != u')') line += css[p++] == u'\n';
        value = Text(Trimmed(css.substr(start, p - start)));
      }
      out.push_back({at, std::move(value), u"url()", u"url(", LinkSource::kStyleUrl, false});
    } else if (c == u'@' && p + 7 <= css.size() &&
               EqualsIgnoringAsciiCase(css.substr(p, 7), u"@import")) {
      p += 7;
      while (p < css.size() && IsBlank(css[p])) line += css[p++] == u'\n';
      if (p < css.size() && (css[p] == u'"' || css[p] == u'\'')) {
        const int at = line;
        out.push_back({at, Text(quoted(p)), u"@import", u"@import", LinkSource::kStyleUrl, false});
      }
    } else {
      ++p;
    }
  }
  return out;
}

}  // namespace hlc
