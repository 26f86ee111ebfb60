#include "server_check/page_links.h"

#include <gtest/gtest.h>

#include <string>

#include "analysis/page_text.h"
#include "test_support/temp_folder.h"

namespace hlc {
namespace {

using hlc::testing::T;

// A link as a line of text, so that a whole page's links compare at once.
std::string Row(const FoundLink& l) {
  return std::to_string(l.line) + " " + Utf8FromText(l.attribute) + " [" +
         Utf8FromText(l.written) + "] " + Utf8FromText(l.value) + (l.readByCheck ? " read" : "");
}

std::vector<std::string> Rows(const PageLinks& links) {
  std::vector<std::string> rows;
  for (const FoundLink& l : links.links) rows.push_back(Row(l));
  return rows;
}

PageLinks Read(const char* html) { return ReadPageLinks(ToLineForm(T(html))); }

TEST(ReadPageLinks, EverySpellingQuotingAndUrlAttribute) {
  const PageLinks links = Read(
      "<html><head>\n"
      "<link rel=\"stylesheet\" href=\"style.css\">\n"
      "<meta http-equiv=\"refresh\" content=\"0; URL='next.htm'\">\n"
      "<style>\n"
      "body { background: url(img/bg.gif) }\n"
      "/* url(no.gif) */ p { background-image: url( \"img/p.gif\" ) }\n"
      "</style></head>\n"
      "<BODY BACKGROUND=img/b.gif>\n"
      "<img src=\"a.gif\"><IMG SRC=\"b.gif\"><img src='c.gif'><img src = \"d.gif\">\n"
      "<img\n  srcset=\"s1.png 1x, s2.png 2x\" longdesc=\"desc.htm\" usemap=\"#map\">\n"
      "<a href=\"x.cgi?a=1&amp;b=2\" onmouseover=\"swap(this,'img/on.gif')\""
      " onmouseout=\"MM_swapImage('i','','img/off.gif',1)\">x</a>\n"
      "<video poster=\"v.jpg\"></video><form action=\"send.cgi\"></form>\n"
      "<object data=\"m.swf\" codebase=\"lib\" archive=\"a.jar b.jar\">"
      "<param name=\"Movie\" value=\"m2.swf\"></object>\n"
      "<p style=\"background:url('img/s.gif')\" id=\"p1\"><a name=top></a>\n"
      "</BODY></html>\n");
  EXPECT_EQ(Rows(links),
            (std::vector<std::string>{
                "2 href [href=\"] style.css read",
                "3 content [content=\"] next.htm",
                "5 style [url(] img/bg.gif",
                "6 style [url(] img/p.gif",
                "8 background [BACKGROUND=] img/b.gif",
                "9 src [src=\"] a.gif read",
                "9 src [SRC=\"] b.gif",
                "9 src [src='] c.gif",
                "9 src [src = \"] d.gif",
                "11 srcset [srcset=\"] s1.png",
                "11 srcset [srcset=\"] s2.png",
                "11 longdesc [longdesc=\"] desc.htm",
                "11 usemap [usemap=\"] #map",
                "12 href [href=\"] x.cgi?a=1&b=2 read",
                "12 onmouseover [onmouseover=\"] img/on.gif read",
                "12 onmouseout [onmouseout=\"] img/off.gif",
                "13 poster [poster=\"] v.jpg",
                "13 action [action=\"] send.cgi",
                "14 data [data=\"] m.swf",
                "14 codebase [codebase=\"] lib",
                "14 archive [archive=\"] lib/a.jar",
                "14 archive [archive=\"] lib/b.jar",
                "14 value [value=\"] m2.swf",
                "15 style [style=\"] img/s.gif",
            }));
  EXPECT_EQ(links.links[0].source, LinkSource::kStyleSheetLink);
  EXPECT_EQ(links.anchors, (std::vector<Text>{u"p1", u"top"}));
  EXPECT_FALSE(links.declaredCharset);
}

TEST(ReadPageLinks, TheSwapNameTheCheckTakesIsRead) {
  // The check takes the first apostrophe-quoted text after the first comma:
  // here the empty one, so the picture is not read.
  const PageLinks links = Read("<a onmouseover=\"MM_swapImage('i','','on.gif',1)\">x</a>");
  EXPECT_EQ(Rows(links), (std::vector<std::string>{"1 onmouseover [onmouseover=\"] on.gif"}));
}

TEST(ReadPageLinks, DeclaredCharsetInAnyForm) {
  const struct {
    const char* html;
    const char* charset;
    int line;
  } cases[] = {
      {"<meta charset=\"utf-8\">", "utf-8", 1},
      {"<META CHARSET=UTF-8>", "UTF-8", 1},
      {"\n<meta http-equiv=Content-Type content='text/html; charset=shift_jis'>", "shift_jis", 2},
      {"<meta http-equiv=\"content-type\" content='text/html;charset=\"EUC-JP\"'>", "EUC-JP", 1},
      {"<meta charset=\"utf-8\"><meta charset=\"shift_jis\">", "utf-8", 1},
  };
  for (const auto& c : cases) {
    const PageLinks links = Read(c.html);
    ASSERT_TRUE(links.declaredCharset) << c.html;
    EXPECT_EQ(*links.declaredCharset, T(c.charset)) << c.html;
    EXPECT_EQ(links.charsetLine, c.line) << c.html;
  }
  EXPECT_FALSE(Read("<p>charset=UTF-8</p>").declaredCharset);
}

TEST(ReadPageLinks, BaseElementAndBrokenMarkup) {
  const PageLinks links = Read("<base href=\"sub/\"><p><a href=\"a.htm\"<img src=b.gif><a href=\"");
  ASSERT_TRUE(links.base);
  EXPECT_EQ(*links.base, u"sub/");
  ASSERT_FALSE(links.links.empty());
  EXPECT_EQ(links.links[0].value, u"a.htm");
}

TEST(ReadPageLinks, NonAsciiValuesAndLongPages) {
  std::string html;
  for (int i = 0; i < 5000; ++i) html += "<p>行</p>\n";
  html += "<img\nsrc=\"写真.jpg\">\n";
  const PageLinks links = Read(html.c_str());
  EXPECT_EQ(Rows(links), (std::vector<std::string>{"5002 src [src=\"] 写真.jpg read"}));
}

// Long runs of text, where the reading passes the parser less of them: the
// links and their lines are those of the whole text, also where a ">" stands
// in a comment, a style sheet or a quoted value.
TEST(ReadPageLinks, LongTextBetweenTags) {
  const std::string words = "ことばことばことばことばことばことば words words\n";
  const std::string page =
      "<p>" + words + words + "</p><img src=\"1.gif\">\n" +
      "<!-- old > " + words + "<img src=\"in-comment.gif\"> " + words + "-->\n" +
      "<style>ul > li { background: url(li.gif) } " + words + "</style>\n" +
      "<p>" + words + "&amp; " + words + "<img src=\"2.gif\"></p>\n" +
      "<!-- " + words + " --!> " + words + "<img src=\"3.gif\"> \U0001F600" + words +
      "<img src=\"4.gif\">";
  EXPECT_EQ(Rows(Read(page.c_str())), (std::vector<std::string>{
                                          "3 src [src=\"] 1.gif read",
                                          "7 style [url(] li.gif",
                                          "11 src [src=\"] 2.gif read",
                                          "14 src [src=\"] 3.gif read",
                                          "15 src [src=\"] 4.gif read",
                                      }));
  // The "<" in the value is taken for the tag's start, as in a short page.
  const std::string value = "<p>" + words + "</p><a href=\"x.htm?a>" + words + "<b\">a</a>" +
                            words + "<img src=\"5.gif\">";
  EXPECT_EQ(Rows(Read(value.c_str())),
            (std::vector<std::string>{"3 href [] x.htm?a>" + Utf8FromText(ToLineForm(T(words))) + "<b",
                                      "4 src [src=\"] 5.gif read"}));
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

}  // namespace
}  // namespace hlc
