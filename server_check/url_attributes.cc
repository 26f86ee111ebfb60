/*
 * Turns the attributes of one start tag into entries of a PageLinks: links, anchors, the base and
 * the declared character set. TakeStartTag is the way in; it records anchors first, deals with
 * base, meta and param and returns, and for other tags walks the attributes in order, handing each
 * value to the helper that knows its form. That last walk moves values out of the caller's
 * attributes, so whatever needs a value from another attribute must read it before.
 */
#include "server_check/url_attributes.h"

#include <optional>
#include <utility>
#include <vector>

#include "server_check/markup_text.h"
#include "server_check/server_url.h"
#include "server_check/style_urls.h"

namespace hlc {
namespace {

// The name must be longer than the extension, so ".gif" alone is no picture, and the extension
// must come last, so "a.gif?1" is none either.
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
  // For "swap(this,'on.gif')" the comma is found first, then the quotes after it, giving "on.gif".
  // A missing comma or quote gives an empty text, which no picture name equals.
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
  // For "5; URL='x.htm'" this passes "5", the ";" and the blank, then drops "URL=" and the quotes,
  // leaving "x.htm". A bare "5" leaves nothing.
  std::size_t p = 0;
  while (p < content.size() && (IsMarkupBlank(content[p]) ||
                                (content[p] >= u'0' && content[p] <= u'9') || content[p] == u'.')) {
    ++p;
  }
  if (p < content.size() && (content[p] == u';' || content[p] == u',')) ++p;
  while (p < content.size() && IsMarkupBlank(content[p])) ++p;
  TextView rest = content.substr(p);
  if (rest.size() >= 3 && EqualsIgnoringAsciiCase(rest.substr(0, 3), u"url")) {
    TextView after = TrimmedBlanks(rest.substr(3));
    // "url" is dropped only with a "=" after it, so the target in "0; urls.htm" keeps its first
    // letters.
    if (!after.empty() && after[0] == u'=') rest = TrimmedBlanks(after.substr(1));
  }
  if (!rest.empty() && (rest[0] == u'"' || rest[0] == u'\'')) {
    const char16_t quote = rest[0];
    rest.remove_prefix(1);
    // With no closing quote find gives npos, and substr then keeps all that is left.
    rest = rest.substr(0, rest.find(quote));
  }
  return Text(TrimmedBlanks(rest));
}

// "text/html; charset=Shift_JIS" -> "Shift_JIS".
std::optional<Text> CharsetOfContentType(TextView content) {
  std::size_t at = FindIgnoringAsciiCase(content, u"charset");
  if (at == TextView::npos) return std::nullopt;
  TextView rest = TrimmedBlanks(content.substr(at + 7));
  if (rest.empty() || rest[0] != u'=') return std::nullopt;
  rest = TrimmedBlanks(rest.substr(1));
  if (!rest.empty() && (rest[0] == u'"' || rest[0] == u'\'')) rest.remove_prefix(1);
  std::size_t end = 0;
  while (end < rest.size() && !IsMarkupBlank(rest[end]) && rest[end] != u';' &&
         rest[end] != u'"' && rest[end] != u'\'') {
    ++end;
  }
  // "charset=" with nothing after it counts as no declaration, which leaves room for a later one.
  if (end == 0) return std::nullopt;
  return Text(rest.substr(0, end));
}

// The candidates' URLs of a srcset value ("a.png 1x, b.png 2x").
std::vector<Text> SrcsetUrls(TextView value) {
  std::vector<Text> urls;
  std::size_t p = 0;
  while (p < value.size()) {
    while (p < value.size() && (IsMarkupBlank(value[p]) || value[p] == u',')) ++p;
    std::size_t start = p;
    while (p < value.size() && !IsMarkupBlank(value[p])) ++p;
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

// The items of an archive list, between blanks and commas.
std::vector<Text> SplitList(TextView value) {
  std::vector<Text> items;
  std::size_t p = 0;
  // Unlike a srcset URL, an item ends at a comma even with no blank after it: "a.jar,b.jar" gives
  // two items.
  while (p < value.size()) {
    while (p < value.size() && (IsMarkupBlank(value[p]) || value[p] == u',')) ++p;
    std::size_t start = p;
    while (p < value.size() && !IsMarkupBlank(value[p]) && value[p] != u',') ++p;
    if (p > start) items.emplace_back(value.substr(start, p - start));
  }
  return items;
}

// These names are copied into the links as their attribute. "style" is not among them, as
// TakeStartTag sets that name on its links itself.
bool IsLinkAttribute(std::string_view n) {
  return n == "href" || n == "src" || n == "background" || n == "longdesc" || n == "usemap" ||
         n == "poster" || n == "action" || n == "data" || n == "codebase" || n == "srcset" ||
         n == "archive" || n == "onmouseover" || n == "onmouseout" || n == "xlink:href";
}

void Add(PageLinks& page, int line, Text value, const Text& attribute, const Text& written,
         LinkSource source) {
  // The link check's scans read `src="`, `href="` and `background="` as
  // written, exactly.
  const bool read = (attribute == u"src" || attribute == u"href" || attribute == u"background") &&
                    written.size() == attribute.size() + 2 &&
                    TextView(written).starts_with(attribute) && TextView(written).ends_with(u"=\"");
  // `src="` is the name and two characters more, so it counts as read, while `SRC="`, `src='` and
  // `src = "` do not.
  page.links.push_back({line, std::move(value), attribute, written, source, read});
}

// The pictures that a swap call names in quotes ("swap(this,'on.gif')").
void AddSwapImages(PageLinks& page, int line, TextView value, const Text& name,
                   const Text& written) {
  // The line break stands for "no name": a quoted text that passes LooksLikePicture ends in an
  // extension, so it can never equal it.
  const Text checkName = written == u"onmouseover=\"" ? CheckSwapName(value) : Text(u"\n");
  for (std::size_t p = 0; p < value.size(); ++p) {
    if (value[p] != u'\'' && value[p] != u'"') continue;
    const std::size_t close = value.find(value[p], p + 1);
    if (close == TextView::npos) break;
    const TextView quoted = value.substr(p + 1, close - p - 1);
    if (LooksLikePicture(TrimmedBlanks(quoted))) {
      page.links.push_back({line, Text(TrimmedBlanks(quoted)), name, written,
                            LinkSource::kSwapImage, Text(quoted) == checkName});
    }
    // The loop's own step then passes the closing quote, which would otherwise be taken for the
    // opening of the next text.
    p = close;
  }
}

void TakeMeta(const TagAttribute* charset, const TagAttribute* httpEquiv,
              const TagAttribute* content, PageLinks& page) {
  // The first declaration on the page wins, and within one tag the charset attribute comes before
  // the content type. The pointers are null for attributes the tag lacks.
  if (charset && !page.declaredCharset) {
    page.declaredCharset = Text(TrimmedBlanks(charset->value));
    page.charsetLine = charset->line;
  }
  if (!httpEquiv || !content) return;
  if (EqualsIgnoringAsciiCase(TrimmedBlanks(httpEquiv->value), u"content-type")) {
    if (auto declared = CharsetOfContentType(content->value); declared && !page.declaredCharset) {
      page.declaredCharset = std::move(*declared);
      page.charsetLine = content->line;
    }
  } else if (EqualsIgnoringAsciiCase(TrimmedBlanks(httpEquiv->value), u"refresh")) {
    Text target = RefreshTarget(content->value);
    // A refresh with only a delay names no target and adds no link.
    if (!target.empty()) {
      Add(page, content->line, std::move(target), u"content", content->written,
          LinkSource::kRefresh);
    }
  }
}

}  // namespace

// Asked of every attribute, so by length first.
bool IsReadAttribute(std::string_view n) {
  // A name that TakeStartTag is to look at must stand under the case of its own length; under
  // another it would never match.
  switch (n.size()) {
    case 2: return n == "id";
    case 3: return n == "src" || n == "rel";
    case 4: return n == "href" || n == "data" || n == "name";
    case 5: return n == "style" || n == "value";
    case 6: return n == "usemap" || n == "poster" || n == "action" || n == "srcset";
    case 7: return n == "archive" || n == "charset" || n == "content";
    case 8: return n == "longdesc" || n == "codebase";
    case 10:
      return n == "background" || n == "http-equiv" || n == "onmouseout" || n == "xlink:href";
    case 11: return n == "onmouseover";
    default: return false;
  }
}

void TakeStartTag(std::string_view tag, std::span<TagAttribute> attributes, PageLinks& page) {
  // Gives the first attribute of that name, or null. The pointer leads into the caller's span, so
  // it shows an emptied value once the last loop has moved it.
  auto find = [&](std::string_view name) -> const TagAttribute* {
    for (const TagAttribute& a : attributes) {
      if (a.name == name) return &a;
    }
    return nullptr;
  };

  for (const TagAttribute& a : attributes) {
    if (a.name == "id") page.anchors.push_back(a.value);
    // A fragment finds an element by its id, or an <a> by its name; a
    // picture map is found by its name.
    if (a.name == "name" && (tag == "a" || tag == "map")) page.anchors.push_back(a.value);
  }

  if (tag == "base") {
    // The first base with an href sets the page's base; one without an href leaves the place open
    // for a later one. Neither becomes a link.
    if (const TagAttribute* href = find("href"); href && !page.base) page.base = href->value;
    return;
  }
  if (tag == "meta") {
    TakeMeta(find("charset"), find("http-equiv"), find("content"), page);
    return;
  }
  if (tag == "param") {
    const TagAttribute* name = find("name");
    const TagAttribute* value = find("value");
    // The link is in `value`, but only `name` tells that it is one, so both must be there. The
    // value is copied here, not moved.
    if (name && value && EqualsIgnoringAsciiCase(name->value, u"movie")) {
      Add(page, value->line, value->value, u"value", value->written, LinkSource::kAttribute);
    }
    return;
  }

  const TagAttribute* rel = find("rel");
  // The word is searched for anywhere in rel, so "alternate stylesheet" counts as a sheet too.
  const bool sheetLink =
      tag == "link" && rel && FindIgnoringAsciiCase(rel->value, u"stylesheet") != TextView::npos;
  const bool object = tag == "object" || tag == "applet";
  Text codebase;
  // Copied before the loop, as the codebase may stand ahead of the archive and be moved into its
  // own link first. "classes" becomes "classes/", so that the item "a.jar" gives "classes/a.jar";
  // an empty one stays empty and adds no slash.
  if (const TagAttribute* c = find("codebase"); c && object) {
    codebase = Text(TrimmedBlanks(c->value));
    if (!codebase.empty() && codebase.back() != u'/') codebase += u'/';
  }
  // Each value is looked at here for the last time: it moves into its link.
  Text name;
  for (TagAttribute& a : attributes) {
    const std::string_view n = a.name;
    // One buffer serves all attributes, so it is cleared for the others, lest they carry the name
    // of the one before.
    if (IsLinkAttribute(n)) {
      name.assign(n.begin(), n.end());
    } else {
      name.clear();
    }
    if (n == "href") {
      Add(page, a.line, std::move(a.value), name, a.written,
          sheetLink ? LinkSource::kStyleSheetLink : LinkSource::kAttribute);
    } else if (n == "src" || n == "background" || n == "longdesc" || n == "usemap" ||
               n == "poster" || n == "action" || (n == "data" && object) ||
               (n == "codebase" && object) || n == "xlink:href") {
      Add(page, a.line, std::move(a.value), name, a.written, LinkSource::kAttribute);
    } else if (n == "srcset") {
      // Every candidate becomes a link of its own, sharing the attribute's line and spelling.
      for (Text& url : SrcsetUrls(a.value)) {
        Add(page, a.line, std::move(url), name, a.written, LinkSource::kAttribute);
      }
    } else if (n == "archive" && object) {
      for (Text& item : SplitList(a.value)) {
        Add(page, a.line, codebase + item, name, a.written, LinkSource::kAttribute);
      }
    } else if (n == "style") {
      // Counting from the attribute's line gives lines in the page. The links come back labelled
      // as url() or @import and are relabelled here, so that they point to the style attribute as
      // the page spells it.
      for (FoundLink& link : ReadStyleUrls(a.value, a.line)) {
        link.attribute = u"style";
        link.written = a.written;
        page.links.push_back(std::move(link));
      }
    } else if (n == "onmouseover" || n == "onmouseout") {
      // The value is only read here, since one call may name several pictures and each gets its
      // own copy.
      AddSwapImages(page, a.line, a.value, name, a.written);
    }
  }
}

}  // namespace hlc
