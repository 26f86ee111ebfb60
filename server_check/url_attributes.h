// The attributes that hold links, and the forms their values take: plain
// URLs in href, src, background and the like (SVG's xlink:href too), the
// candidates of a srcset,
// the codebase and archive of an object, the movie <param>, the target of a
// meta refresh, the pictures named in onmouseover / onmouseout swaps, and
// url() in style attributes. Also what says how to read the others: the
// base element, a declared character set, ids and names.
#pragma once

#include <span>
#include <string_view>

#include "platform/text.h"
#include "server_check/page_links.h"

namespace hlc {

/// Whether the reading looks at the attribute `name`, in lower case as
/// libxml2 gives names: the ones that hold links, and those that say what
/// the others mean or name an anchor.
bool IsReadAttribute(std::string_view name);

/// One attribute of a start tag that the reading looks at.
struct TagAttribute {
  std::string_view name;  // in lower case
  Text value;             // character references decoded
  Text written;           // as the page writes it up to the value: `SRC=`, `src='`
  int line = 0;
};

/// Adds to `page` what the start tag `tag` (in lower case) with these
/// attributes gives: its links in attribute order, its ids and names, and
/// the page's base and declared character set where it is the first to
/// say them. The values move into the links.
void TakeStartTag(std::string_view tag, std::span<TagAttribute> attributes, PageLinks& page);

}  // namespace hlc
