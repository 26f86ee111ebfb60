#include "server_check/page_links.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include "platform/error.h"
#include "platform/file_system.h"
#include "server_check/start_tag_bytes.h"
#include "server_check/style_urls.h"
#include "server_check/url_attributes.h"

namespace hlc {
namespace {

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

// Whether `raw` is, in some case, the name of one of `atts`, the
// attributes the parser reports for a tag.
bool IsReportedName(std::string_view raw, const xmlChar** atts) {
  for (const xmlChar** a = atts; a[0]; a += 2) {
    if (IsNameInAnyCase(raw, reinterpret_cast<const char*>(a[0]))) return true;
  }
  return false;
}

// The room for `text` in UTF-8: at most 3 bytes a unit (a pair's 4 for its
// 2 units).
std::size_t Utf8Room(TextView text) { return 3 * text.size(); }

// `text` in UTF-8 at `out`, which has Utf8Room(text); gives the bytes
// written. A lone half of a surrogate pair becomes U+FFFD, as Utf8FromText
// writes it. Pages are mostly ASCII, which goes eight units at a time where
// the machine can.
std::size_t PutUtf8(TextView text, char* out) {
  char* o = out;
  const char16_t* p = text.data();
  const char16_t* const end = p + text.size();
  while (p < end) {
#if defined(__SSE2__)
    const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF80));
    while (end - p >= 8) {
      const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(units, high), _mm_setzero_si128())) !=
          0xFFFF) {
        break;
      }
      _mm_storel_epi64(reinterpret_cast<__m128i*>(o), _mm_packus_epi16(units, units));
      p += 8, o += 8;
    }
#endif
    // The eight units that held one of 0x80 or more, one at a time: in
    // Japanese text the next eight mostly hold one too.
    const char16_t* const stop = end - p > 8 ? p + 8 : end;
    while (p < stop) {
      char32_t c = *p++;
      if (c < 0x80) {
        *o++ = static_cast<char>(c);
        continue;
      }
      // Three bytes first: kana and kanji, most of such a block.
      if (c >= 0x800 && (c < 0xD800 || c > 0xDFFF)) {
        o[0] = static_cast<char>(0xE0 | (c >> 12));
        o[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        o[2] = static_cast<char>(0x80 | (c & 0x3F));
        o += 3;
        continue;
      }
      if (c >= 0xD800 && c <= 0xDBFF && p < end && *p >= 0xDC00 && *p <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (*p++ - 0xDC00);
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
    }
  }
  return static_cast<std::size_t>(o - out);
}

struct FreeParser {
  void operator()(htmlParserCtxtPtr ctxt) const { htmlFreeParserCtxt(ctxt); }
};
using ParserPtr = std::unique_ptr<htmlParserCtxt, FreeParser>;

}  // namespace

// What a reading thread keeps from page to page. Very large room goes back
// when its page is read.
struct PageLinksRoom::Scratch {
  static constexpr std::size_t kKept = std::size_t{4} << 20;  // bytes
  static constexpr int kKeptNames = 10000;  // the parser's interned names

  // The parser of the pages before, reset after each: its names stay
  // interned and its stacks allocated.
  htmlParserCtxtPtr Parser() {
    if (!parser) parser.reset(htmlNewParserCtxt());
    return parser.get();
  }

  // Room for `size` bytes, not filled: most of it is written once, the
  // rest never read.
  char* Bytes(std::size_t size) {
    if (size > capacity) {
      bytes.reset();
      capacity = size + size / 4;
      bytes.reset(new char[capacity]);
    }
    return bytes.get();
  }

  bool Large() const {
    return capacity > kKept || links.capacity() * sizeof(FoundLink) > kKept ||
           (parser && xmlDictSize(parser->dict) > kKeptNames) ||
           newlines.capacity() * sizeof(std::size_t) > kKept;
  }

  std::unique_ptr<char[]> bytes;
  std::size_t capacity = 0;
  std::vector<std::size_t> newlines;
  std::vector<FoundLink> links;
  ParserPtr parser;
  bool taken = false;  // by a reader: one within another makes its own
};

PageLinksRoom::PageLinksRoom() : scratch_(std::make_unique<Scratch>()) {}
PageLinksRoom::~PageLinksRoom() = default;

namespace {

using Scratch = PageLinksRoom::Scratch;

// One page's reading: the page's text goes to libxml2's HTML parser as
// UTF-8, and the SAX callbacks take the links from each start tag and the
// text of each <style>.
class PageReader {
 public:
  // `scratch`: room to work in, or null.
  PageReader(TextView pageText, Scratch* scratch) {
    if (scratch != nullptr && !scratch->taken) {
      scratch->taken = true;
      scratch_ = scratch;
      newlines_.swap(scratch->newlines);
      links_.links.swap(scratch->links);
    }
    char* room = scratch_ != nullptr ? scratch_->Bytes(Utf8Room(pageText)) : nullptr;
    if (room == nullptr) {
      own_.reset(new char[Utf8Room(pageText)]);
      room = own_.get();
    }
    bytes_ = std::string_view(room, PutUtf8(pageText, room));
    textSize_ = pageText.size();
    for (std::size_t at = 0; (at = bytes_.find('\n', at)) != std::string_view::npos; ++at) {
      newlines_.push_back(at);
    }
  }

  ~PageReader() {
    if (scratch_ == nullptr) return;
    newlines_.clear(), links_.links.clear();
    newlines_.swap(scratch_->newlines);
    links_.links.swap(scratch_->links);
    scratch_->taken = false;
    if (scratch_->Large()) *scratch_ = Scratch();
  }
  PageReader(const PageReader&) = delete;
  PageReader& operator=(const PageReader&) = delete;

  PageLinks Read() {
    static std::once_flag initialized;
    std::call_once(initialized, [] { xmlInitParser(); });
    // libxml2 writes what it cannot report to a handler to standard error,
    // through this thread's generic handler: nothing of it goes there.
    // What ends a reading is told by the parser's last error below.
    xmlSetGenericErrorFunc(nullptr, &PageReader::Silent);
    ParserPtr own;
    htmlParserCtxtPtr ctxt = nullptr;
    if (scratch_ != nullptr) {
      ctxt = scratch_->Parser();
    } else {
      own.reset(htmlNewParserCtxt());
      ctxt = own.get();
    }
    if (!ctxt || bytes_.empty()) return TakeLinks();
    // What htmlCtxtReadMemory does, but for the encoding: told "UTF-8", it
    // would pass the bytes through a UTF-8 to UTF-8 converter, after which
    // xmlByteConsumed, which says where a tag stands, runs the converter
    // over the rest of the page at each call. A copy: this parser goes
    // wrong on a buffer it cannot move within.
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
    EndStyle();  // a style element left open at the end
    const int stop = ctxt->lastError.code;
    const std::string stopText = stop == XML_ERR_INTERNAL_ERROR && ctxt->lastError.message
                                     ? std::string(ctxt->lastError.message) : std::string();
    // The copy goes now; the context stays for the next page.
    if (!own) htmlCtxtReset(ctxt);
    // A reading that the parser gave up is no reading of the page.
    if (stop == XML_ERR_NO_MEMORY) throw std::bad_alloc();
    if (stop == XML_ERR_INTERNAL_ERROR) {
      std::string why = stopText;
      while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
      throw PageParseFailure(u"HTML の読み取りが途中で止まりました (libxml2: " +
                             TextFromUtf8(why) + u")");
    }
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
    // UTF-8 is as long as the text only when every unit is below 0x80.
    out.onlyAscii = bytes_.size() == textSize_;
    return out;
  }

  // Asked for in page order nearly always: from the last answer on.
  int LineAt(std::size_t offset) {
    if (breaksBefore_ > 0 && newlines_[breaksBefore_ - 1] >= offset) {
      breaksBefore_ = static_cast<std::size_t>(
          std::lower_bound(newlines_.begin(), newlines_.end(), offset) - newlines_.begin());
    }
    while (breaksBefore_ < newlines_.size() && newlines_[breaksBefore_] < offset) ++breaksBefore_;
    return 1 + static_cast<int>(breaksBefore_);
  }

  // Where the parser stands in the page's bytes.
  std::size_t Offset() const {
    const long consumed = xmlByteConsumed(ctxt_);
    return consumed < 0 ? bytes_.size() : static_cast<std::size_t>(consumed);
  }

  static void Silent(void*, const char*, ...) {}

  static void StartElement(void* data, const xmlChar* name, const xmlChar** atts) {
    static_cast<PageReader*>(data)->OnStartElement(reinterpret_cast<const char*>(name), atts);
  }
  static void EndElement(void* data, const xmlChar* name) {
    if (std::strcmp(reinterpret_cast<const char*>(name), "style") == 0) {
      static_cast<PageReader*>(data)->EndStyle();
    }
  }
  static void RawText(void* data, const xmlChar* text, int length) {
    static_cast<PageReader*>(data)->OnRawText(reinterpret_cast<const char*>(text), length);
  }

  // The parser hands a style element's text over in pieces of a thousand
  // bytes or so; a url() or a comment may run from one into the next, so
  // the sheet is read when it is whole.
  void OnRawText(const char* text, int length) {
    if (inStyle_) styleText_.append(text, static_cast<std::size_t>(length));
  }

  void EndStyle() {
    if (!inStyle_) return;
    inStyle_ = false;
    for (FoundLink& link : ReadStyleUrls(TextFromUtf8(styleText_), styleLine_)) {
      link.attribute = u"style";
      links_.links.push_back(std::move(link));
    }
    styleText_.clear();
  }

  void OnStartElement(const char* element, const xmlChar** atts) {
    const std::string_view tag(element);
    // The start tag's bytes: the parser stands at its closing ">".
    const std::size_t end = std::min(Offset(), bytes_.size());
    if (tag == "style") {
      EndStyle();
      inStyle_ = true;
      styleLine_ = LineAt(end);
    }
    if (!atts) return;
    const std::size_t begin = StartTagBegin(bytes_, tag, tagsFrom_, end);
    raw_.clear();
    if (begin != std::string_view::npos) {
      SplitStartTag(bytes_, begin, end, raw_);
      tagsFrom_ = begin + 1;
    }
    std::size_t nextRaw = 0;

    // The slots of earlier tags are used again, and their texts' room.
    std::size_t count = 0;
    for (const xmlChar** a = atts; a[0]; a += 2) {
      const std::string_view name(reinterpret_cast<const char*>(a[0]));
      // The attribute as written: the next one of its name, or the next
      // one whose name the parser cut short ("href$=", "src" and a
      // vertical tab), a longer name that it reports for none of the tag's
      // attributes ("srcset" may be one of them, or its duplicate).
      std::size_t r = nextRaw;
      while (r < raw_.size() && !IsNameInAnyCase(raw_[r].name, name) &&
             !(StartsWithNameInAnyCase(raw_[r].name, name) &&
               !IsReportedName(raw_[r].name, atts))) {
        ++r;
      }
      // Not in the tag's bytes: nothing to say how or where it is written.
      if (r == raw_.size()) continue;
      nextRaw = r + 1;
      // Cut short: a browser reads an attribute of that longer name, which
      // is no link.
      if (!IsNameInAnyCase(raw_[r].name, name)) continue;
      // Width, alt, class and the like: found again, so that the next
      // attribute is, but not kept.
      if (!IsReadAttribute(name)) continue;
      if (count == attributes_.size()) attributes_.emplace_back();
      TagAttribute& attribute = attributes_[count++];
      attribute.name = name;
      AssignFromXml(a[1], attribute.value);
      AssignFromUtf8(raw_[r].written, attribute.written);
      attribute.line = LineAt(raw_[r].offset);
    }
    TakeStartTag(tag, std::span<TagAttribute>(attributes_.data(), count), links_);
  }

  std::string_view bytes_;  // the page in UTF-8, as the parser reads it: in the room or own_
  std::size_t textSize_ = 0;  // of the page as it came, in UTF-16 units
  std::unique_ptr<char[]> own_;
  std::vector<std::size_t> newlines_;  // the offsets of its line breaks
  std::size_t breaksBefore_ = 0;  // of the offset last asked for by LineAt
  std::vector<TagAttribute> attributes_;  // of the start tag at hand, kept from tag to tag
  std::vector<RawAttribute> raw_;
  std::size_t tagsFrom_ = 0;  // where the next start tag is looked for
  Scratch* scratch_ = nullptr;  // taken for this reader
  htmlParserCtxtPtr ctxt_ = nullptr;
  bool inStyle_ = false;
  std::string styleText_;  // of the style element at hand, as read so far
  int styleLine_ = 0;      // where it starts
  PageLinks links_;
};

}  // namespace

bool PageLinks::HasAnchor(TextView name) const {
  return std::binary_search(anchors.begin(), anchors.end(), name);
}

PageLinks ReadPageLinks(TextView pageText, PageLinksRoom* room) {
  return PageReader(pageText, room != nullptr ? room->scratch() : nullptr).Read();
}

PageLinks ReadPageLinksAsBrowser(const PageText& page, const Text& path, PageLinksRoom* room) {
  PageLinks links = ReadPageLinks(page.text, room);
  if (page.decoding != PageDecoding::kCodePage || links.onlyAscii || links.declaredCharset) {
    return links;
  }
  std::optional<Text> utf8;
  bool ascii = false;
  try {
    utf8 = Utf8InLineForm(ReadWholeFile(path), ascii);
  } catch (const PlatformError&) {
    return links;  // gone since: the reading there was stays
  }
  if (!utf8 || ascii) return links;
  PageLinks asUtf8 = ReadPageLinks(*utf8, room);
  // A declaration in bytes that the code page read otherwise: it counts.
  if (asUtf8.declaredCharset) return links;
  asUtf8.undeclaredUtf8 = true;
  return asUtf8;
}

}  // namespace hlc
