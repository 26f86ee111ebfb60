#include "server_check/style_urls.h"

#include <algorithm>

#include "server_check/markup_text.h"
#include "server_check/server_url.h"

namespace hlc {

namespace {

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// A url() or string as CSS reads it: "\" and up to six hex digits (and
// one blank after them) for that character, "\" and a line break for
// nothing, "\" and any other character for that character. A "\" before
// a letter that is no hex digit or before a character outside ASCII, or
// one that makes a control character, is taken for a folder separator
// written the Windows way ("img\logo.gif", "img\bg.gif"): the value stays
// as written, and the "\" is warned of.
Text CssUnescaped(TextView s) {
  if (s.find(u'\\') == TextView::npos) return Text(s);
  Text out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != u'\\' || i + 1 == s.size()) {
      out += s[i];
      continue;
    }
    const char16_t next = s[++i];
    if (HexDigit(next) >= 0) {
      char32_t c = 0;
      std::size_t end = i;
      for (; end < s.size() && end - i < 6 && HexDigit(s[end]) >= 0; ++end) {
        c = c * 16 + static_cast<char32_t>(HexDigit(s[end]));
      }
      if (c < 0x20 || c == 0x7F) return Text(s);
      if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
      if (c >= 0x10000) {
        out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
        out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
      } else {
        out += static_cast<char16_t>(c);
      }
      i = end - 1;
      if (end + 1 < s.size() && s[end] == u'\r' && s[end + 1] == u'\n') {
        i = end + 1;
      } else if (end < s.size() && IsMarkupBlank(s[end])) {
        i = end;
      }
    } else if (next == u'\n' || next == u'\r') {
      if (next == u'\r' && i + 1 < s.size() && s[i + 1] == u'\n') ++i;
    } else if ((next >= u'g' && next <= u'z') || (next >= u'G' && next <= u'Z') ||
               next >= 0x80) {
      return Text(s);
    } else {
      out += next;
    }
  }
  return out;
}

}  // namespace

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
    while (p < css.size() && css[p] != quote && css[p] != u'\n') {
      // An escaped quote or line break goes on with the string.
      if (css[p] == u'\\' && p + 1 < css.size()) line += css[++p] == u'\n';
      ++p;
    }
    TextView text = css.substr(start, p - start);
    if (p < css.size() && css[p] == quote) ++p;
    return text;
  };
  // Where the declaration at hand starts: after the last ";", "{" or "}".
  std::size_t declaration = 0;
  // Whether the url() at `p` is the value of one of Word's own properties
  // (mso-footnote-separator and its kind in @page and elsewhere), which no
  // browser fetches.
  auto inWordProperty = [&](std::size_t p) {
    const TextView before = css.substr(declaration, p - declaration);
    const std::size_t colon = before.find(u':');
    if (colon == TextView::npos) return false;
    std::size_t end = colon;
    while (end > 0 && IsMarkupBlank(before[end - 1])) --end;
    std::size_t start = end;
    while (start > 0 && isNameUnit(before[start - 1])) --start;
    return end - start > 4 && EqualsIgnoringAsciiCase(before.substr(start, 4), u"mso-");
  };
  for (std::size_t p = 0; p < css.size();) {
    const char16_t c = css[p];
    if (c == u';' || c == u'{' || c == u'}') {
      declaration = ++p;
    } else if (c == u'\n') {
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
      const std::size_t urlAt = p;
      p += 4;
      while (p < css.size() && IsMarkupBlank(css[p])) line += css[p++] == u'\n';
      Text value;
      if (p < css.size() && (css[p] == u'"' || css[p] == u'\'')) {
        value = Text(quoted(p));
      } else {
        const std::size_t start = p;
        while (p < css.size() && css[p] != u')') {
          if (css[p] == u'\\' && p + 1 < css.size()) ++p;  // "\)" is no end
          line += css[p++] == u'\n';
        }
        value = Text(TrimmedBlanks(css.substr(start, p - start)));
      }
      value = CssUnescaped(value);
      if (!inWordProperty(urlAt)) {
        out.push_back({at, std::move(value), u"url()", u"url(", LinkSource::kStyleUrl, false});
      }
    } else if (c == u'@' && p + 7 <= css.size() &&
               EqualsIgnoringAsciiCase(css.substr(p, 7), u"@import")) {
      p += 7;
      while (p < css.size() && IsMarkupBlank(css[p])) line += css[p++] == u'\n';
      if (p < css.size() && (css[p] == u'"' || css[p] == u'\'')) {
        const int at = line;
        out.push_back({at, CssUnescaped(quoted(p)), u"@import", u"@import", LinkSource::kStyleUrl,
                       false});
      }
    } else {
      ++p;
    }
  }
  return out;
}

}  // namespace hlc
