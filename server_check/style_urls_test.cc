#include "server_check/style_urls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace hlc {
namespace {

std::string Row(const FoundLink& l) {
  return std::to_string(l.line) + " " + Utf8FromText(l.attribute) + " [" +
         Utf8FromText(l.written) + "] " + Utf8FromText(l.value);
}

TEST(ReadStyleUrls, UrlsAndImportsWithTheirLines) {
  const std::vector<FoundLink> urls = ReadStyleUrls(
      u"@import \"base.css\";\r\n/* url(x.gif)\r\n */ a { b: url(y.gif) }\r\n"
      u"c { content: \"url(z.gif)\"; d: URL('w w.gif') }\r\n",
      10);
  std::vector<std::string> rows;
  for (const FoundLink& l : urls) rows.push_back(Row(l));
  EXPECT_EQ(rows, (std::vector<std::string>{"10 @import [@import] base.css", "12 url() [url(] y.gif",
                                            "13 url() [url(] w w.gif"}));
}

// Word writes its own properties beside the sheet's; no browser fetches
// what they name.
TEST(ReadStyleUrls, WordsOwnPropertiesAreNoLinks) {
  struct Case {
    const char16_t* css;
    std::vector<std::string> rows;
  } cases[] = {
      {u"@page Section1 { size: 595pt 842pt; mso-footnote-separator:url(\"p.files/sep.htm\") fs; }",
       {}},
      {u"@page { MSO-Endnote-Separator : url(p.files/esep.htm) es }", {}},
      {u"p.x { mso-x: 1; background: url(bg.gif) }", {"1 url() [url(] bg.gif"}},
      {u"a:hover { background:url(h.gif) } b { mso-bidi:url(m.gif) }", {"1 url() [url(] h.gif"}},
      {u"/* c */ mso-list: url(l.gif); list-style-image: url(li.gif)", {"1 url() [url(] li.gif"}},
      {u"x-mso-y: url(n.gif); mso: url(o.gif)",
       {"1 url() [url(] n.gif", "1 url() [url(] o.gif"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> rows;
    for (const FoundLink& l : ReadStyleUrls(c.css)) rows.push_back(Row(l));
    EXPECT_EQ(rows, c.rows) << Utf8FromText(c.css);
  }
}

}  // namespace
}  // namespace hlc
