/*
 * Checks what ReadPageLinks takes from a page, in two ways. Pages with a known outcome go through
 * Read, which puts them in line form, and their links are compared as rows of text, so that order,
 * line, spelling and value all count. Odd, random and stored pages go through ReadEveryWay, which
 * reads each one as it is and in line form, once in a room shared by these calls and once without
 * it, and asks that both readings agree. The shared room lives as long as the test program, so a
 * failure there can hang on the pages read before, in earlier tests too.
 */
#include "server_check/page_links.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "analysis/page_text.h"
#include "test_support/temp_folder.h"

#include "bench/bench_site.h"

namespace hlc {
namespace {

using hlc::testing::T;

// A link as a line of text, so that a whole page's links compare at once.
std::string Row(const FoundLink& l) {
  // The source is left out here; Everything adds it. An empty value still leaves the blanks on
  // either side of it, so a read link with no value ends in two blanks and "read", as some
  // expected texts below show.
  return std::to_string(l.line) + " " + Utf8FromText(l.attribute) + " [" +
         Utf8FromText(l.written) + "] " + Utf8FromText(l.value) + (l.readByCheck ? " read" : "");
}

// Keeps the order of the links, so comparing rows also checks that they come in page order.
// Anchors, base and character set don't show in the rows and need checks of their own.
std::vector<std::string> Rows(const PageLinks& links) {
  std::vector<std::string> rows;
  for (const FoundLink& l : links.links) rows.push_back(Row(l));
  return rows;
}

// The page comes as a C string and so ends at its first NUL; pages that hold one are built as Text
// with a length and given to ReadEveryWay instead. The line form made here is a temporary, which
// may go at once because PageLinks owns its texts.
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
  // The line is the attribute's and not the tag's, hence 11 for srcset. Among the src links only
  // the one written exactly src=" is read: capitals, apostrophes and blanks around the equals sign
  // each lose the mark. The url() in the style sheet comment gives no row, srcset gives one row
  // for each picture without its 1x or 2x, and the archive names are joined to the codebase, so
  // a.jar under lib becomes lib/a.jar.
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
  // The rows don't show the source, so it is checked apart: rel="stylesheet" turns this href from
  // a plain attribute link into a style sheet link.
  EXPECT_EQ(links.links[0].source, LinkSource::kStyleSheetLink);
  // The id and the name of the a element are both here, in sorted order. The name of the param
  // element, "Movie", is not: it says what its value is for and is no place in the page.
  EXPECT_EQ(links.anchors, (std::vector<Text>{u"p1", u"top"}));
  // A meta element alone is not a declaration: the one in this page has an http-equiv and a
  // content, but for a refresh.
  EXPECT_FALSE(links.declaredCharset);
}

// Inline SVG names its pictures and its sprite sheets' symbols in the older
// xlink:href as much as in href.
TEST(ReadPageLinks, SvgLinksInEitherSpelling) {
  // The attribute is given in lower case while the written part keeps the page's capitals and
  // quote. The xlink:href in double quotes stays without the read mark although its spelling ends
  // in href=", so the mark can't be decided by looking for that ending alone.
  const PageLinks links = Read(
      "<svg><use xlink:href=\"img/icons.svg#home\"></use>\n"
      "<image XLINK:HREF='img/map.png' width=\"10\"/><use href=\"#local\"/></svg>");
  EXPECT_EQ(Rows(links), (std::vector<std::string>{
                             "1 xlink:href [xlink:href=\"] img/icons.svg#home",
                             "2 xlink:href [XLINK:HREF='] img/map.png",
                             "2 href [href=\"] #local read",
                         }));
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
    // Must stop the test when nothing was declared, since the next check reads through the
    // optional.
    ASSERT_TRUE(links.declaredCharset) << c.html;
    EXPECT_EQ(*links.declaredCharset, T(c.charset)) << c.html;
    EXPECT_EQ(links.charsetLine, c.line) << c.html;
  }
  // The same words in running text declare nothing; only markup counts.
  EXPECT_FALSE(Read("<p>charset=UTF-8</p>").declaredCharset);
}

TEST(ReadPageLinks, BaseElementAndBrokenMarkup) {
  // The first a tag runs into the img before its ">", and the last value never closes. Only the
  // first link's value is pinned, and that there is one; what becomes of the rest is left open.
  // The link stays a.htm and not sub/a.htm: the base is reported beside the links and not applied
  // to them.
  const PageLinks links = Read("<base href=\"sub/\"><p><a href=\"a.htm\"<img src=b.gif><a href=\"");
  ASSERT_TRUE(links.base);
  EXPECT_EQ(*links.base, u"sub/");
  // Guards the index in the next check, which would read past the end of an empty list.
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

// A style element of many kilobytes, which the parser hands over in
// pieces: each url() whole and on its line, wherever a piece ends, and
// none from a comment that runs over the end of one.
TEST(ReadPageLinks, LongStyleElement) {
  std::string page = "<html><head>\n<style>\n";
  std::vector<std::string> expected;
  for (int i = 0; i < 200; ++i) {
    page += ".r" + std::to_string(i) + " { background: url(img/r" + std::to_string(i) +
            ".gif) }\n";
    expected.push_back(std::to_string(i + 3) + " style [url(] img/r" + std::to_string(i) + ".gif");
  }
  // The comment holds a url() after 3000 other characters. It has no row in the expected list, so
  // a reader that forgets between pieces that it is inside a comment adds a link and fails.
  page += "/*" + std::string(3000, 'x') + " url(img/old.gif) */\n</style>\n</head><body></body>";
  EXPECT_EQ(Rows(Read(page.c_str())), expected);
}

// Long runs of text between the tags: the links and their lines, also where
// a ">" stands in a comment, a style sheet or a quoted value.
TEST(ReadPageLinks, LongTextBetweenTags) {
  // Ends in a line break, so each use in the pages below moves what follows one line down.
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
  // A "<" in a quoted value is not the tag's start, however far from it.
  const std::string value = "<p>" + words + "</p><a href=\"x.htm?a>" + words + "<b\">a</a>" +
                            words + "<img src=\"5.gif\">";
  EXPECT_EQ(Rows(Read(value.c_str())),
            (std::vector<std::string>{"2 href [href=\"] x.htm?a>" + Utf8FromText(ToLineForm(T(words))) +
                                          "<b read",
                                      "4 src [src=\"] 5.gif read"}));
}

// All that a reading gives, as one text, so that two readings compare at once.
std::string Everything(const PageLinks& links) {
  std::string out;
  for (const FoundLink& l : links.links) {
    // The source goes in as its number, 0 for a plain attribute and 2 for a style url(). The
    // expected texts of TrickyPages hold these numbers, so a change in the order of LinkSource
    // changes them all.
    out += Row(l) + " source=" + std::to_string(static_cast<int>(l.source)) + "\n";
  }
  for (const Text& a : links.anchors) out += "#" + Utf8FromText(a) + "\n";
  if (links.base) out += "base " + Utf8FromText(*links.base) + "\n";
  // The line of the declaration is written only together with a character set, for without one it
  // says nothing.
  if (links.declaredCharset) {
    out += "charset " + Utf8FromText(*links.declaredCharset) + " " +
           std::to_string(links.charsetLine) + "\n";
  }
  return out;
}

// A room kept from page to page, as a reading thread keeps it: what one
// page leaves in it (the parser's context among it) must not change the next
// one's reading.
PageLinksRoom& KeptRoom() {
  // Made at the first call and kept until the program ends, so it passes from test to test as well
  // as from page to page. A room serves one thread at a time, so tests that use it can't run side
  // by side in one process.
  static PageLinksRoom room;
  return room;
}

int LineCount(TextView page) {
  // Counts the feeds only, so a carriage return by itself starts no line. The last line needs no
  // break after it, hence the 1: an empty page has one line, and a page that ends in a break has
  // an empty last one.
  return 1 + static_cast<int>(std::count(page.begin(), page.end(), u'\n'));
}

// Reads `page`, as it is and in the line form that page loading gives, in
// the kept room and in a room of its own, which must agree; every link's
// line must be one of the page's. Gives the reading of the page as it is.
std::string ReadEveryWay(TextView page, const std::string& label) {
  // Kept in a variable of its own because the loop below only holds views; it must outlive them.
  const Text lines = ToLineForm(page);
  std::string asItIs;
  for (TextView text : {page, TextView(lines)}) {
    // The address of the text tells the two passes apart, as the line form is a copy even when it
    // equals the page. Comparing contents would mix them up for a page without carriage returns.
    const std::string form = text.data() == page.data() ? label : label + " (line form)";
    const PageLinks kept = ReadPageLinks(text, &KeptRoom());
    const std::string everything = Everything(kept);
    // These checks are EXPECT and not ASSERT because googletest's ASSERT returns without a value,
    // which won't compile in a function that returns a string. The readings of the two forms are
    // not compared with each other, since their values may differ where line ends stand inside
    // them.
    EXPECT_EQ(Everything(ReadPageLinks(text)), everything) << form << " (no room)";
    for (const FoundLink& link : kept.links) {
      // Checked against the text of this pass, as a line taken from one form need not exist in the
      // other.
      EXPECT_TRUE(link.line >= 1 && link.line <= LineCount(text)) << form << ": " << Row(link);
    }
    if (text.data() == page.data()) asItIs = everything;
  }
  return asItIs;
}

// Far longer than a tag and not ASCII alone, so that the parser meets long runs of several-byte
// characters. It ends in a line break, as the line counts of pages that hold it show.
Text LongText() { return T("ことばことばことば words words words words\n"); }

// Pages whose markup the parser reads in ways of its own: broken and
// unusual tags, comments, scripts and style elements left open, structure
// tags out of place. What it gives for each.
TEST(ReadPageLinks, TrickyPages) {
  const struct {
    const char* html;
    const char* reading;  // Everything()
  } cases[] = {
      {"<html><body><p>x<body id=a background=b1.gif></body></html>",
       ""},
      {"<html><body></body><body id=b background=b2.gif></html>",
       "1 background [background=] b2.gif source=0\n#b\n"},
      {"<p>x<html id=c>",
       ""},
      {"<div><head id=d><img src=d.gif>",
       "1 src [src=] d.gif source=0\n#d\n"},
      {"<html><div><head id=e>",
       ""},
      {"<body></body></html><html id=f><body id=g background=g.gif>",
       "1 background [background=] g.gif source=0\n#f\n#g\n"},
      {"<body/><p id=h><body id=i><img src=i.gif>",
       "1 src [src=] i.gif source=0\n#h\n#i\n"},
      {"<body><p></body><body id=j><p><img src=j.gif>",
       "1 src [src=] j.gif source=0\n#j\n"},
      {"<body><!-- <img src=c1.gif> --><img src=a1.gif>",
       "1 src [src=] a1.gif source=0\n"},
      {"<body><!-- a --!> <img src=a2.gif> -->",
       "1 src [src=] a2.gif source=0\n"},
      {"<body><!--> <img src=a3.gif> --><img src=a4.gif>",
       "1 src [src=] a4.gif source=0\n"},
      {"<body><!---> <img src=a5.gif> -->",
       ""},
      {"<body><!-- <!-- --> <img src=a6.gif>",
       "1 src [src=] a6.gif source=0\n"},
      {"<body><!-- unterminated <img src=a7.gif>",
       ""},
      {"<body><script>if (a</b) document.write('<img src=s1.gif>')</script><img src=a8.gif>",
       "1 src [src=] a8.gif source=0\n"},
      {"<body><script>a</scriptx><img src=s2.gif></SCRIPT ><img src=a9.gif>",
       "1 src [src=] a9.gif source=0\n"},
      {"<body><script>never closed <img src=s3.gif>",
       ""},
      {"<body><style>p { background: url(st1.gif) } </p> <p></style><p><img src=b1.gif>",
       "1 style [url(] st1.gif source=2\n1 src [src=] b1.gif source=0\n"},
      {"<body><style/><p><img src=b2.gif>",
       "1 src [src=] b2.gif source=0\n"},
      {"<body><style>a{b:url(st2.gif)}",
       "1 style [url(] st2.gif source=2\n"},
      {"<body><p><a href=\"x>y.htm\">a</a><p><img src=b3.gif>",
       "1 href [href=\"] x>y.htm read source=0\n1 src [src=] b3.gif source=0\n"},
      {"<body><p><img alt='a>b' src=b4.gif><br><img src=b5.gif>",
       "1 src [src=] b4.gif source=0\n1 src [src=] b5.gif source=0\n"},
      {"<body><a b\"c>d\" href=z.htm>f<img src=b6.gif>",
       "1 src [src=] b6.gif source=0\n"},
      {"<body><img 1a=\"x>y\" src=b7.gif><p><img src=b8.gif>",
       "1 src [src=] b8.gif source=0\n"},
      {"<body><img a\f=\"x>y\" src=b9.gif><p><img src=c2.gif>",
       "1 src [src=] c2.gif source=0\n"},
      {"<body></p foo=\"a>b\"><img src=c3.gif>",
       "1 src [src=] c3.gif source=0\n"},
      {"<body></ p><img src=c4.gif>",
       "1 src [src=] c4.gif source=0\n"},
      {"<body>< p><img src=c5.gif>",
       "1 src [src=] c5.gif source=0\n"},
      {"<body><<p>a href=c6.htm>",
       ""},
      {"<body></<b>p><img src=c7.gif>",
       "1 src [src=] c7.gif source=0\n"},
      {"<body><!x<p><img src=c8.gif>",
       "1 src [src=] c8.gif source=0\n"},
      {"<body><![if IE]><img src=c9.gif><![endif]>",
       "1 src [src=] c9.gif source=0\n"},
      {"<body><?php echo '<img src=p1.gif>' ?><img src=p2.gif>",
       "1 src [src=] p2.gif source=0\n"},
      {"<body>&<p>amp;<img src=p3.gif>",
       "1 src [src=] p3.gif source=0\n"},
      {"<body><p\r\n><img\r\nsrc=\"p4.gif\"\r\n></p\n>\r\r\n<img src=p5.gif>",
       "3 src [src=\"] p4.gif read source=0\n6 src [src=] p5.gif source=0\n"},
      {"<body><img src=\"unterminated.gif><p><img src=p6.gif>",
       "1 src [src=] unterminated.gif><p><img src=p6.gif> source=0\n"},
      {"<body><a href=p7.htm",
       "1 href [href=] p7.htm source=0\n"},
      {"<body><p><textarea><img src=t1.gif></textarea><title><img src=t2.gif></title>",
       "1 src [src=] t1.gif source=0\n1 src [src=] t2.gif source=0\n"},
      {"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\"><html><body><p><img src=d1.gif>",
       "1 src [src=] d1.gif source=0\n"},
      {"<!doctype x \"a>b\"><body><p><img src=d2.gif>",
       "1 src [src=] d2.gif source=0\n"},
      {"<body><!DOCTYPE x><p><img src=d3.gif>",
       "1 src [src=] d3.gif source=0\n"},
      {"<body><p><x:y href=xy.htm></x:y><_x><img src=u1.gif>",
       "1 href [href=] xy.htm source=0\n1 src [src=] u1.gif source=0\n"},
      {"<body><p><.x><img src=u2.gif><:x><img src=u3.gif>",
       "1 src [src=] u2.gif source=0\n1 src [src=] u3.gif source=0\n"},
      {"<body><p><meta charset=utf-8><base href=sub/><p><img src=u4.gif>",
       "1 src [src=] u4.gif source=0\nbase sub/\ncharset utf-8 1\n"},
      {"<style>@page { mso-footnote-separator:url(s.htm) }</style>"
       "<p style=\"mso-x:url(m.gif); background:url(b.gif)\">",
       "1 style [style=\"] b.gif source=2\n"},
      {"<p>no structure<a href=n1.htm>a</a><p><img src=n2.gif>",
       "1 href [href=] n1.htm source=0\n1 src [src=] n2.gif source=0\n"},
      {"<body><p><head><p><img src=h1.gif><body id=late>",
       "1 src [src=] h1.gif source=0\n"},
      {"<body><p><img width=1 alt=\"a>b\" src=w1.gif height='2'><td nowrap width=3><img src=w2.gif>",
       "1 src [src=] w1.gif source=0\n1 src [src=] w2.gif source=0\n"},
      {"<body><p><img alt=x/><img ALT=1 SRC=w3.gif alt=2 src=w4.gif><font color=red>x",
       "1 src [SRC=] w3.gif source=0\n"},
      {"<body><p><img alt=\"x\"src=w5.gif class = c\r\n  title=t><a\nclass=k\nhref=w6.htm>",
       "1 src [src=] w5.gif source=0\n4 href [href=] w6.htm source=0\n"},
      {"<body><p><img a\"b=1 alt=c src=w7.gif><img alt=d 1x src=w8.gif><p align=center id=pp>",
       "1 src [src=] w7.gif source=0\n1 src [src=] w8.gif source=0\n#pp\n"},
      {"<body><img src=\"a<b.gif\"><a href='x>y.htm' title=\"<img src=q.gif>\">t</a>",
       "1 src [src=\"] a<b.gif read source=0\n1 href [href='] x>y.htm source=0\n"},
      {"<body><p>a < b > c <img alt=\"<img\" src=\"lt.gif\"><!-- <img src=c.gif> --><img src='>.gif'>",
       "1 src [src=\"] lt.gif read source=0\n1 src [src='] >.gif source=0\n"},
      {"<body><i src=\"\"f=<>",
       "1 src [src=\"]  read source=0\n"},
      {"<body><i src=\"\"f=<><p>later text <img src=later.gif>",
       "1 src [src=\"]  read source=0\n1 src [src=] later.gif source=0\n"},
      {"<body><p><img src=w9.gif alt=\"unterminated><p id=after>",
       "1 src [src=] w9.gif source=0\n"},
      {"<body><p><td width=1><table border=0><a href=#pp>x</a><img data-x=1 srcset=\"s.gif 1x\">",
       "1 href [href=] #pp source=0\n1 srcset [srcset=\"] s.gif source=0\n"},
      // A tag's name that runs into a character the parser takes for none
      // of a name's: the tag and its attributes still found in the page.
      {"<body><imgあ src=\"a.gif\">",
       "1 src [src=\"] a.gif read source=0\n"},
      {"<body><iあg src=\"a.gif\">",
       "1 src [src=\"] a.gif read source=0\n"},
      {"<body><img$ src=\"a.gif\">",
       "1 src [src=\"] a.gif read source=0\n"},
      {"<body><i!g src=\"a.gif\">",
       "1 src [src=\"] a.gif read source=0\n"},
      {"<body><img\x01 src=\"a.gif\">",
       "1 src [src=\"] a.gif read source=0\n"},
      {"<body><p>x<IMG\x01\nSRC='a.gif'><img\x01>",
       "2 src [SRC='] a.gif source=0\n"},
      // An attribute's name that runs into such a character: the parser
      // reports the name cut short, with no value; it is no link.
      {"<body><link href$=\"a.css\">",
       ""},
      {"<body><img src\x0B=\"a.gif\">",
       ""},
      {"<body><p\nstyle$=\"a:\nurl(s.gif)\"><a id$=x href=y.htm>",
       "3 href [href=] y.htm source=0\n"},
      {"<body><img srcset=a SRCSET=b src=\"c.gif\">",
       "1 srcset [srcset=] a source=0\n1 src [src=\"] c.gif read source=0\n"},
  };
  // Each page is read in the room the one before has just left, so unclosed scripts, comments and
  // quotes are followed by pages that must come out clean of them. The text compared is that of
  // the page as it is; its line form is checked only for agreement between rooms.
  for (const auto& c : cases) EXPECT_EQ(ReadEveryWay(T(c.html), c.html), c.reading) << c.html;
  // Long names, which the parser cuts; surrogate pairs, lone halves and NUL:
  // read without a fault, the same way in any room.
  const std::string longName(120, 'a');
  // From here on the result is dropped: these pages are held only to equal readings in both rooms
  // and to lines that exist in the page.
  ReadEveryWay(T("<body><p" + longName + "><img src=l1.gif>"), "long element name");
  ReadEveryWay(T("<body><img " + longName + "=\"x>y\" src=l2.gif><p><img src=l3.gif>"),
                    "long attribute name");
  ReadEveryWay(u"<body><p>\U0001F600<img src=\"\U0001F600.gif\"><p>\xD800<b><img src=x.gif>",
                    "surrogates");
  // The length is given because the text holds a NUL: without it the constructor would stop there,
  // after 10 units of the 31.
  ReadEveryWay(Text(u"<body><p>a\0b<p><img src=z1.gif>", 31), "NUL in text");
  ReadEveryWay(u"<body><p>" + LongText() + u"<p>" + LongText() + u"<img src=q.gif>\r\n" +
                        LongText() + u"</p><a href=\"a.htm?" + LongText() + u"\">x</a>",
                    "long text");
}

// A unit that is not plain ASCII, at any place in a run, comes out right in
// the bytes the parser reads: in text, in a value and in the line count.
TEST(ReadPageLinks, UnitsOtherThanPlainAsciiAnywhereInARun) {
  // Holds characters of two, three and four bytes in UTF-8, with the edges between the sizes:
  // U+0080 and U+07FF are the first and last of two bytes, U+0800 the first of three. The others
  // are half a surrogate pair, both kinds of line break and the two characters that open and close
  // tags.
  const Text specials[] = {u"\u00E9", u"\u884C", u"\U0001F600", Text(1, u'\xDC00'), u"\n",
                           u"\r\n", u"<", u">", u"\u0080", u"\u07FF", u"\u0800"};
  for (const Text& special : specials) {
    // Moves the special unit from the first to the last place of a run with 19 plain letters, so
    // that code which takes several units at a time meets it at each offset of its step.
    for (std::size_t at = 0; at < 20; ++at) {
      const Text run = Text(at, u'a') + special + Text(19 - at, u'b');
      // The run stands in six places before the last link: title, href, body text, paragraph text,
      // src and comment. All must be passed correctly for the last link to get its line.
      const Text page = u"<html><head><title>" + run + u"</title><link href=\"h" + run +
                        u".css\"></head><body>" + run + u"<p>" + run + u"<img src=\"s" + run +
                        u".gif\"><!--" + run + u"--><a href=\"e.htm\">";
      const std::string label = "special " + Utf8FromText(special) + " at " + std::to_string(at);
      ReadEveryWay(page, label);
      const PageLinks links = ReadPageLinks(page, &KeptRoom());
      // Holds for the markup characters too: a "<" or ">" inside the quoted values must not end
      // them or hide a link. It also guards the indexes used below.
      ASSERT_EQ(links.links.size(), 3u) << label;
      if (special == u"<" || special == u">") continue;  // markup: the values differ
      // A lone half of a pair reads as U+FFFD.
      const Text read = Text(at, u'a') + (special == Text(1, u'\xDC00') ? Text(u"\uFFFD") : special) +
                        Text(19 - at, u'b');
      // The page is read here without line form, so a carriage return and feed inside a value are
      // expected back as both units.
      EXPECT_EQ(links.links[0].value, u"h" + read + u".css") << label;
      EXPECT_EQ(links.links[1].value, u"s" + read + u".gif") << label;
      const int breaks = special == u"\n" || special == u"\r\n" ? 1 : 0;
      EXPECT_EQ(links.links[2].line, 1 + 6 * breaks) << label;
    }
  }
  // A NUL among the last units after a "<".
  for (const Text& tail : {Text(u"<b\0", 3), Text(u"<\0", 2), Text(u"<bo\0x", 5)}) {
    // The tail must be the last thing on the page: the case is a tag whose name is cut by a NUL
    // where the text runs out, so looking ahead for the rest of the name must stop at the end.
    ReadEveryWay(u"<body><p>" + LongText() + u"<img src=n.gif><p>" + LongText() + tail,
                      "NUL at the end");
  }
}

// Pages put together at random from pieces that the parser reads in
// different ways, read without a fault and the same way in any room; the
// seed is fixed, so a failure repeats.
TEST(ReadPageLinks, RandomPages) {
  const std::string longName(110, 'n');
  // Whole tags stand beside torn ones: open quotes, tags without an end, stray closers, halves of
  // surrogate pairs and a NUL, so that any piece may land inside the markup left open by another.
  // LongText is listed three times to be drawn three times as often.
  const std::vector<Text> pieces = {
      u"<html>", u"<html lang=ja id=h>", u"</html>", u"<head>", u"<head id=hd>", u"</head>",
      u"<body>", u"<BODY background=\"bg.gif\" id=bd>", u"</body>", u"<p>", u"</p>", u"<div>",
      u"</div>", u"<br>", u"<br/>", u"<table>", u"</table>", u"<tr>", u"<td>", u"</td>",
      u"<a href=\"a.htm\">", u"<a name=n1>", u"</a>", u"<img src=\"i.gif\">", u"<IMG SRC=i2.gif>",
      u"<img src='q>.gif'>", u"<a href=\"x>y.htm\">", u"<img\r\nsrc=\"nl.gif\">",
      u"<a b\"c>d\" href=z.htm>", u"<img 1a=\"x>y\" src=t.gif>", u"<img a\f=\"x>y\" src=v.gif>",
      u"<!-- c -->", u"<!-- <img src=c.gif> -->", u"<!-- x --!>", u"<!-->", u"<!--->", u"-->",
      u"--!>", u"<!DOCTYPE html>", u"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\">",
      u"<!doctype x \"a>b\">", u"<![if IE]>", u"<?php x ?>", u"<script>", u"<script type=\"t\">",
      u"</script>", u"</SCRIPT >", u"</scriptx>", u"<style>", u"</style>", u"<style type=text/css>",
      u"p { background: url(s.gif) }", u"@import 'i.css';", u"</", u"<", u"< ", u"<=", u"<3",
      u"</ p>", u"</p foo=\"a>b\">", u"<_x>", u"<:x>", u"<.x>", u"<x:y href=xy.htm>", u"&amp;",
      u"&", u"text ", u"テキスト", u"\r\n", u"\n", u"\r", u"  ", u"\t", u"\"", u"'", u">", u"=",
      u"/>", u"<meta charset=\"utf-8\">", u"<meta http-equiv=refresh content=\"0; url=r.htm\">",
      u"<base href=\"sub/\">", u"<link rel=stylesheet href=s.css>",
      u"<object data=o.swf codebase=cb archive=\"a.jar\">", u"<param name=movie value=m.swf>",
      u"<a onmouseover=\"MM_swapImage('i','','on.gif',1)\">", u"<p style=\"background:url(st.gif)\">",
      u"<img width=1 alt=\"a>b\" src=w.gif height='2'>", u"<td nowrap width=3>",
      u"<font color=red>", u"<img ALT=1 SRC=w2.gif alt=2>", u"<img alt=x/>",
      u"<p align=center\r\nid=pa>", u"<img alt=\"x\"src=w3.gif>", u"<img alt=d 1x src=w4.gif>",
      u"<table border=0 class=t>", u"<textarea>", u"</textarea>", u"<title>", u"</title>", u"\U0001F600", Text(1, u'\xD800'),
      Text(1, u'\0'), u"<img src=\"unterminated", u"<a href=x.htm", T("<p" + longName + ">"),
      T("<img " + longName + "=\"x>y\" src=ln.gif>"), LongText(), LongText(), LongText(),
  };
  // The standard fixes the numbers this generator gives for a seed, and the plain remainders below
  // keep the pages the same under every library, which a distribution class would not. Adding,
  // removing or moving a piece changes the pages.
  std::mt19937 random(20240611);
  for (int page = 0; page < 4000; ++page) {
    Text text;
    // Gives 3 to 42 pieces, since the remainder runs from 0 to 39.
    const int count = 3 + static_cast<int>(random() % 40);
    for (int i = 0; i < count; ++i) text += pieces[random() % pieces.size()];
    ReadEveryWay(text, "random page " + std::to_string(page) + ": " + Utf8FromText(text));
    // Stops at the first page that fails, whose text is in its label. The shared room has by then
    // read all the pages before it, so that page read alone may not show the fault.
    if (::testing::Test::HasFailure()) break;
  }
}

// Opened as binary so that carriage returns reach the test as they are in the file. A file that
// can't be opened gives an empty string and no error.
std::string FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(ReadPageLinks, SampleSiteAndFuzzSeeds) {
  int pages = 0;
  for (const char* folder : {HLC_SAMPLE_SITE, HLC_FUZZ_CORPUS}) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
      // Takes every regular file, whatever its ending, so style sheets, pictures or seeds without
      // a name ending are read as pages too.
      if (!entry.is_regular_file()) continue;
      const std::string label = entry.path().string();
      ReadEveryWay(LoadPageText(TextFromUtf8(label)).text, label);
      // The second reading takes the bytes without page loading, so its first pass sees the file's
      // own line ends, and text that is UTF-8 whatever the page declares.
      ReadEveryWay(TextFromUtf8(FileBytes(entry.path())), label + " as UTF-8");
      ++pages;
    }
  }
  // Keeps the test from passing on folders that hold next to nothing, where the loop would check
  // no pages.
  EXPECT_GT(pages, 20);
}

TEST(ReadPageLinks, BenchPages) {
  hlc::testing::TempFolder site;
  hlc::bench::WriteBenchSite(site.path(), 60, 20000);
  int pages = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(site.path())) {
    const std::string name = entry.path().string();
    // The site also holds files that are not pages, or may; only these two endings, in lower case,
    // are read and counted.
    if (!entry.is_regular_file() || !(name.ends_with(".html") || name.ends_with(".htm"))) continue;
    ReadEveryWay(LoadPageText(TextFromUtf8(name)).text, name);
    ++pages;
  }
  // The 60 is the number handed to WriteBenchSite above and has to change with it. Without this
  // check a site written empty would pass.
  EXPECT_GE(pages, 60);
}

}  // namespace
}  // namespace hlc
