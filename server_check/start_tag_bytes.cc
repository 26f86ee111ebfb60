/*
 * Finds a start tag again in a page's raw bytes and cuts it into attributes as they are spelt
 * there. StartTagBegin tries one "<" after another, letting TagNameAt compare the name and
 * StartTagClose tell whether that tag still runs at the given end; SplitStartTag takes a tag whose
 * bounds are already known. StartTagClose and SplitStartTag step over names, blanks and quotes in
 * the same way, so a change to one needs its match in the other. The attributes are views into the
 * caller's bytes, which must outlive them.
 */
#include "server_check/start_tag_bytes.h"

#include <algorithm>

namespace hlc {
namespace {

bool IsBlankByte(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

bool IsAsciiLetterOrDigit(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Whether `lower` (a tag's name as the parser gives it) follows at `at`, in
// some case, as the whole name written there or, `cut`, as its start: the
// parser's name ends where the page writes a character it takes for none of
// a name's ("<img$", "<imgあ" are an img to it), but never before a letter
// or a digit.
bool TagNameAt(std::string_view bytes, std::size_t at, std::string_view lower, bool cut) {
  if (!StartsWithNameInAnyCase(bytes.substr(at), lower)) return false;
  const std::size_t after = at + lower.size();
  if (after == bytes.size() || IsBlankByte(bytes[after]) || bytes[after] == '/' ||
      bytes[after] == '>') {
    return true;
  }
  // With `cut`, "imgあ" passes for "img" since the next byte is outside ASCII, while "imgs" and
  // "img2" do not.
  return cut && !IsAsciiLetterOrDigit(bytes[after]);
}

}  // namespace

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
    // Blanks may stand around the "=": `src = "a.gif"` gives the name `src` and `src = "` as
    // written, opening quote included.
    if (q < end && bytes[q] == '=') {
      ++q;
      while (q < end && IsBlankByte(bytes[q])) ++q;
      if (q < end && (bytes[q] == '"' || bytes[q] == '\'')) {
        const char quote = bytes[q++];
        attribute.written = bytes.substr(nameStart, q - nameStart);
        while (q < end && bytes[q] != quote) ++q;
        // Steps past the closing quote; if there is none, q is `end`, p lands beyond it and the
        // loop ends.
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

std::size_t StartTagClose(std::string_view bytes, std::size_t begin, std::size_t limit) {
  limit = std::min(limit, bytes.size());
  std::size_t p = begin + 1;
  while (p < limit && !IsBlankByte(bytes[p]) && bytes[p] != '/' && bytes[p] != '>') ++p;
  while (p < limit) {
    if (bytes[p] == '>') return p;
    if (IsBlankByte(bytes[p]) || bytes[p] == '/') {
      ++p;
      continue;
    }
    const std::size_t nameStart = p;
    while (p < limit && !IsBlankByte(bytes[p]) && bytes[p] != '=' && bytes[p] != '/' &&
           bytes[p] != '>') {
      ++p;
    }
    if (p == nameStart && bytes[p] == '=') ++p;
    std::size_t q = p;
    while (q < limit && IsBlankByte(bytes[q])) ++q;
    if (q < limit && bytes[q] == '=') {
      ++q;
      while (q < limit && IsBlankByte(bytes[q])) ++q;
      if (q < limit && (bytes[q] == '"' || bytes[q] == '\'')) {
        // Inside quotes a ">" is plain text, so `alt="a>b">` closes at its last byte. A quote left
        // open runs to `limit` and gives npos.
        const char quote = bytes[q++];
        while (q < limit && bytes[q] != quote) ++q;
        p = q + 1;
      } else {
        while (q < limit && !IsBlankByte(bytes[q]) && bytes[q] != '>') ++q;
        p = q;
      }
    }
  }
  return std::string_view::npos;
}

std::size_t StartTagBegin(std::string_view bytes, std::string_view tag, std::size_t from,
                          std::size_t end) {
  if (end == 0 || from >= end) return std::string_view::npos;
  // Searches backwards for the nearest match. At k == 0 the loop must stop, as k - 1 would wrap
  // round and search from the back again.
  for (std::size_t k = bytes.rfind('<', end - 1); k != std::string_view::npos && k >= from;
       k = k == 0 ? std::string_view::npos : bytes.rfind('<', k - 1)) {
    if (!TagNameAt(bytes, k + 1, tag, false)) continue;
    const std::size_t close = StartTagClose(bytes, k, end);
    if (close == std::string_view::npos || close + 1 >= end) return k;
  }
  for (std::size_t k = bytes.find('<', from); k != std::string_view::npos && k < end;
       k = bytes.find('<', k + 1)) {
    // Whole names in this range have already failed above, so what can still be returned here is a
    // cut name.
    if (!TagNameAt(bytes, k + 1, tag, true)) continue;
    const std::size_t close = StartTagClose(bytes, k, end);
    if (close == std::string_view::npos || close + 1 >= end) return k;
  }
  return std::string_view::npos;
}

}  // namespace hlc
