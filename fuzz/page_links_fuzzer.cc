// The server check's reading of one page (ReadPageLinks) on arbitrary pages.
// The input is a page P and, after its first 0xFF byte, a tail T; each goes
// through TextFromFuzzBytes and the line form, as page loading gives pages.
//
// What must hold:
// - The reading never fails on a small page in the line form, which is how
//   page loading gives every page, in a kept room or without one, and a
//   room that read other pages before reads a page as a fresh reading
//   does. On any units at all (NULs, lone CRs) it may give up with an
//   exception, as it does when a page does not fit in memory, but it never
//   crashes.
// - Whatever follows a page does not change how the page reads. The page is
//   first closed by kCloser, which ends whatever markup P leaves open (a
//   quoted or bare value, a start or end tag, a comment, a doctype, a
//   processing instruction, the raw text of <script> or <style>), so that
//   the parser stands in plain text after it, as it would after a page
//   that ends cleanly. Then P + kCloser + tail, for T and a few fixed tails,
//   reads P + kCloser's links first, each exactly so (line, value,
//   attribute, spelling, source, whether the link check reads it), and
//   keeps its anchors, base and declared character set.
// - Each link of an attribute says how the page spells the attribute up to
//   its value ("SRC=", "href='"), and that spelling stands in the page on
//   the link's line: the reading found the very attribute it reports.
#include <algorithm>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "analysis/page_text.h"
#include "fuzz/fuzz_support.h"
#include "server_check/page_links.h"

namespace hlc::fuzz {
namespace {

// Closes a quoted value of either quote (the first two quotes close the
// one, the second pair the other, a value not yet begun takes "'>"), a bare
// value, a tag, a doctype and a processing instruction (">"), a comment,
// and raw text; each piece is plain text where nothing is open.
constexpr char16_t kCloser[] = u"\"'>\"'>--></script></style>\r\n";

const char* SourceName(LinkSource source) {
  switch (source) {
    case LinkSource::kAttribute: return "attribute";
    case LinkSource::kStyleSheetLink: return "sheet";
    case LinkSource::kStyleUrl: return "style-url";
    case LinkSource::kSwapImage: return "swap";
    case LinkSource::kRefresh: return "refresh";
  }
  return "?";
}

std::string Row(const FoundLink& l) {
  return std::to_string(l.line) + " " + Printable(l.attribute) + " " + Printable(l.written) + " " +
         Printable(l.value) + " " + SourceName(l.source) + (l.readByCheck ? " read" : "");
}

std::string Dump(const PageLinks& r) {
  std::string out;
  for (const FoundLink& l : r.links) out += "  " + Row(l) + "\n";
  out += "  anchors " + Printable(r.anchors) + "\n";
  out += "  base " + (r.base ? Printable(*r.base) : std::string("-")) + "\n";
  out += "  charset " + (r.declaredCharset ? Printable(*r.declaredCharset) : std::string("-")) +
         " at " + std::to_string(r.charsetLine) + "\n";
  return out;
}

bool SameLink(const FoundLink& a, const FoundLink& b) {
  return a.line == b.line && a.value == b.value && a.attribute == b.attribute &&
         a.written == b.written && a.source == b.source && a.readByCheck == b.readByCheck;
}

bool SameReading(const PageLinks& a, const PageLinks& b) {
  return a.links.size() == b.links.size() &&
         std::equal(a.links.begin(), a.links.end(), b.links.begin(), SameLink) &&
         a.anchors == b.anchors && a.base == b.base && a.declaredCharset == b.declaredCharset &&
         a.charsetLine == b.charsetLine;
}

// Whether `whole`, the reading of `page` + something, begins as `head`, the
// reading of `page` alone, does.
void RequireReadsOn(const PageLinks& head, const PageLinks& whole, TextView page,
                    TextView tail) {
  const std::string detail = "page " + Printable(page) + "\ntail " + Printable(tail) +
                             "\nthe page alone:\n" + Dump(head) + "with the tail:\n" +
                             Dump(whole);
  FUZZ_REQUIRE(whole.links.size() >= head.links.size(), detail);
  for (std::size_t i = 0; i < head.links.size(); ++i) {
    FUZZ_REQUIRE(SameLink(head.links[i], whole.links[i]),
                 "link " + std::to_string(i) + "\n" + detail);
  }
  FUZZ_REQUIRE(std::includes(whole.anchors.begin(), whole.anchors.end(), head.anchors.begin(),
                             head.anchors.end()),
               detail);
  if (head.base) FUZZ_REQUIRE(whole.base == head.base, detail);
  if (head.declaredCharset) {
    FUZZ_REQUIRE(whole.declaredCharset == head.declaredCharset, detail);
    FUZZ_REQUIRE(whole.charsetLine == head.charsetLine, detail);
  }
}

// The links of a <style> element say "url(" or "@import"; every other link
// comes from an attribute of a start tag.
bool FromStyleElement(const FoundLink& link) {
  return link.attribute == u"style" && (link.written == u"url(" || link.written == u"@import");
}

void RequireSpellingsStand(const PageLinks& reading, TextView page) {
  std::vector<std::size_t> lineStarts = {0};
  for (std::size_t i = 0; i < page.size(); ++i) {
    if (page[i] == u'\n') lineStarts.push_back(i + 1);
  }
  for (const FoundLink& link : reading.links) {
    const std::string detail = Row(link) + "\npage " + Printable(page) + "\n" + Dump(reading);
    FUZZ_REQUIRE(link.line >= 1 && static_cast<std::size_t>(link.line) <= lineStarts.size(),
                 detail);
    if (FromStyleElement(link)) continue;
    FUZZ_REQUIRE(!link.written.empty(), detail);
    // A url() of a style attribute counts its lines within the value.
    if (link.attribute == u"style") continue;
    const std::size_t lineStart = lineStarts[link.line - 1];
    const std::size_t at = page.find(link.written, lineStart);
    const std::size_t nextLine =
        static_cast<std::size_t>(link.line) < lineStarts.size() ? lineStarts[link.line] : page.size();
    FUZZ_REQUIRE(at != TextView::npos && at < nextLine, detail);
  }
}

Text PageOf(std::string_view bytes) { return ToLineForm(TextFromFuzzBytes(bytes)); }

}  // namespace
}  // namespace hlc::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace hlc;
  using namespace hlc::fuzz;
  const std::string_view input = AsBytes(data, size);
  const std::size_t split = std::min(input.find('\xFF'), input.size());
  const Text page = PageOf(input.substr(0, split));
  const Text tail = split < input.size() ? PageOf(input.substr(split + 1)) : Text();

  // The page as it is, in a room that read other pages before, and without.
  static PageLinksRoom room;
  const PageLinks alone = ReadPageLinks(page, &room);
  FUZZ_REQUIRE(SameReading(alone, ReadPageLinks(page)), Printable(page) + "\n" + Dump(alone));
  RequireSpellingsStand(alone, page);
  // The raw units, NULs and lone CRs included: no crash, no sanitizer's
  // report; given up is fine.
  try {
    ReadPageLinks(TextFromFuzzBytes(input), &room);
  } catch (const std::exception&) {
  }

  const Text closed = page + kCloser;
  const PageLinks head = ReadPageLinks(closed, &room);
  FUZZ_REQUIRE(SameReading(head, ReadPageLinks(closed)), Printable(closed) + "\n" + Dump(head));
  RequireSpellingsStand(head, closed);
  const Text tails[] = {
      tail, u"x\r\n", u"<p>\r\n", u"<img src=\"late.gif\">\r\n", u"<a href=late.htm>late</a>\r\n",
      u"<!--\r\n", u"\"'\r\n", u"<base href=\"/b/\"><meta charset=\"x\">\r\n",
  };
  for (const Text& more : tails) {
    const Text whole = closed + more;
    const PageLinks reading = ReadPageLinks(whole, &room);
    RequireReadsOn(head, reading, closed, more);
    RequireSpellingsStand(reading, whole);
  }
  return 0;
}
