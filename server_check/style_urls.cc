#include "server_check/style_urls.h"

#include <algorithm>

#include "server_check/markup_text.h"
#include "server_check/server_url.h"

namespace hlc {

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
        while (p < css.size() && css[p] != u')') line += css[p++] == u'\n';
        value = Text(TrimmedBlanks(css.substr(start, p - start)));
      }
      if (!inWordProperty(urlAt)) {
        out.push_back({at, std::move(value), u"url()", u"url(", LinkSource::kStyleUrl, false});
      }
    } else if (c == u'@' && p + 7 <= css.size() &&
               EqualsIgnoringAsciiCase(css.substr(p, 7), u"@import")) {
      p += 7;
      while (p < css.size() && IsMarkupBlank(css[p])) line += css[p++] == u'\n';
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
