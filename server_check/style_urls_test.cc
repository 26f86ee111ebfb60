/*
 * Checks ReadStyleUrls by turning each link it gives into a row of text and comparing the rows in
 * order, so that a lost, extra or misread link fails the test. One test follows line numbers
 * through a small sheet; the other two run tables of sheet text with the rows expected of it.
 */
#include "server_check/style_urls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace hlc {
namespace {

std::string Row(const FoundLink& l) {
  // The link's source is not in the row, so these tests do not check it.
  return std::to_string(l.line) + " " + Utf8FromText(l.attribute) + " [" +
         Utf8FromText(l.written) + "] " + Utf8FromText(l.value);
}

TEST(ReadStyleUrls, UrlsAndImportsWithTheirLines) {
  // Counting starts at 10: the line break inside the comment puts y.gif on 12, and w.gif follows
  // on 13. The url() inside the content string is text and gives no row, and "URL(" is still
  // reported as "url(".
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
  // The name before the colon must start with "mso-" and go on after it, so "x-mso-y" and "mso"
  // keep their links. A ";" or "}" ends the effect of an earlier mso- property.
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

// CSS escapes in url() and @import are read as a browser reads them; a
// "\" that reads as a Windows folder separator stays, to be warned of.
TEST(ReadStyleUrls, EscapesAsCssReadsThem) {
  // In "\bg.gif" the "b" is a hex digit for a control character, so the value stays as written.
  struct Case {
    const char16_t* css;
    std::vector<std::string> rows;
  } cases[] = {
      {u"a { b: url(img/a\\ b.gif) }", {"1 url() [url(] img/a b.gif"}},
      {u"a { b: url(\"img/\\5199\\771f.jpg\") }", {"1 url() [url(] img/写真.jpg"}},
      {u"a { b: url('img/\\5199 \\771F .jpg') }", {"1 url() [url(] img/写真.jpg"}},
      {u"a { b: url(img/\\(1\\).gif) }\nc { d: url(e.gif) }",
       {"1 url() [url(] img/(1).gif", "2 url() [url(] e.gif"}},
      {u"@import \"a\\\"b.css\";\na { b: url(c.gif) }",
       {"1 @import [@import] a\"b.css", "2 url() [url(] c.gif"}},
      {u"a { b: url(\"long\\\nname.gif\") }\nc { d: url(e.gif) }",
       {"1 url() [url(] longname.gif", "3 url() [url(] e.gif"}},
      {u"a { b: url(img\\logo.gif) }", {"1 url() [url(] img\\logo.gif"}},
      {u"a { b: url(img\\bg.gif) }", {"1 url() [url(] img\\bg.gif"}},
      {u"a { b: url(img\\写真.jpg) }", {"1 url() [url(] img\\写真.jpg"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> rows;
    for (const FoundLink& l : ReadStyleUrls(c.css)) rows.push_back(Row(l));
    EXPECT_EQ(rows, c.rows) << Utf8FromText(c.css);
  }
}

}  // namespace
}  // namespace hlc
