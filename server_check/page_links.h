// What a browser takes from one page as links, read with libxml2's HTML
// parser through its SAX interface, the page's whole text as it is: every
// URL-bearing attribute in whatever spelling and quoting, the url() of style
// attributes and <style>, the pictures of mouse-over swaps and the target of
// a meta refresh; with the page's ids and names, its base element and its
// declared character set. Each link also says whether the link check's own
// scans read that very text. Which attributes hold links and how their
// values read is in url_attributes.h; style sheet text in style_urls.h.
#pragma once

#include <exception>
#include <memory>
#include <optional>
#include <vector>

#include "analysis/page_text.h"
#include "platform/text.h"

namespace hlc {

enum class LinkSource {
  kAttribute,       // href, src, background, srcset, poster, data, ...
  kStyleSheetLink,  // <link rel="stylesheet" href>: the sheet is read too
  kStyleUrl,        // url() or @import in a style attribute, <style> or a sheet
  kSwapImage,       // a picture named in onmouseover / onmouseout
  kRefresh,         // <meta http-equiv="refresh" content="0;URL=...">
};

struct FoundLink {
  int line = 0;
  Text value;       // as a browser takes it: character references decoded
  Text attribute;   // the attribute in lower case ("src"), or "style", "url()"
  Text written;     // how the page writes it up to the value: `SRC=`, `src='`
  LinkSource source = LinkSource::kAttribute;
  bool readByCheck = false;  // the link check's scans take this text
};

struct PageLinks {
  std::vector<FoundLink> links;      // in page order
  std::vector<Text> anchors;         // every id and name, sorted
  std::optional<Text> base;          // href of the first base element
  std::optional<Text> declaredCharset;
  int charsetLine = 0;
  bool onlyAscii = false;  // every character of the text below 0x80
  // Read as UTF-8, which the page's bytes are, for it declares no
  // character set; page loading read it in the system's code page.
  bool undeclaredUtf8 = false;

  bool HasAnchor(TextView name) const;
};

/// A reader's working room, kept by a caller that reads page after page on
/// one thread: the parser's context, reset after each page, and the room
/// for a page's bytes and lists, which the allocator is slow to hand out
/// afresh each time. One thread at a time.
class PageLinksRoom {
 public:
  PageLinksRoom();
  ~PageLinksRoom();
  PageLinksRoom(const PageLinksRoom&) = delete;
  PageLinksRoom& operator=(const PageLinksRoom&) = delete;

  struct Scratch;
  Scratch* scratch() { return scratch_.get(); }

 private:
  std::unique_ptr<Scratch> scratch_;
};

/// Why the parser gave a page up, for a message that names the page.
class PageParseFailure : public std::exception {
 public:
  explicit PageParseFailure(Text reason) : reason_(std::move(reason)) {}
  const Text& reason() const { return reason_; }
  const char* what() const noexcept override { return "page parse failure"; }

 private:
  Text reason_;
};

/// Reads `pageText` (a page as page loading gives it), in `room` when the
/// caller keeps one. Fails with PageParseFailure when the parser gives the
/// page up, with std::bad_alloc when it runs out of memory.
PageLinks ReadPageLinks(TextView pageText, PageLinksRoom* room = nullptr);

/// ReadPageLinks for `page`, loaded from `path`, as a browser reads it: a
/// page that declares no character set and whose bytes are UTF-8 (not
/// ASCII alone) is read as UTF-8, from the file again, where page loading
/// took the system's code page. Fails as ReadPageLinks does.
PageLinks ReadPageLinksAsBrowser(const PageText& page, const Text& path,
                                 PageLinksRoom* room = nullptr);

}  // namespace hlc
