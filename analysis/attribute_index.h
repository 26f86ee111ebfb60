// Where the four link attributes (`src="`, `onmouseover="`, `href="`,
// `background="`) and the anchors' `name="` stand in a page, found in one
// pass over its `="` instead of one search of the whole page per attribute.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "platform/text.h"

namespace hlc {

enum class LinkAttribute { kSrc, kMouseOver, kHref, kBackground, kName };

/// The attribute's text, the double quote included.
TextView AttributeText(LinkAttribute attribute);

class AttributeIndex {
 public:
  /// Views into `page`, which must outlive the index.
  explicit AttributeIndex(TextView page);

  TextView page() const { return page_; }
  /// 0-based starts of every occurrence of the attribute's text, ascending.
  const std::vector<std::size_t>& Starts(LinkAttribute attribute) const {
    return starts_[static_cast<std::size_t>(attribute)];
  }

 private:
  TextView page_;
  std::array<std::vector<std::size_t>, 5> starts_;
};

/// TextPositionFrom for one attribute over and over with a growing offset:
/// from the index when there is one for this text, else by searching.
class AttributeCursor {
 public:
  AttributeCursor(LinkAttribute attribute, TextView text, const AttributeIndex* index);

  /// The 1-based position of the attribute's first occurrence that starts at
  /// or after the 0-based `from`; 0 when there is none.
  std::size_t From(std::size_t from);

 private:
  TextView attribute_;
  TextView text_;
  const std::vector<std::size_t>* starts_ = nullptr;
  std::size_t next_ = 0;
};

/// The anchors a page defines: every text between `name="` and the next
/// double quote, from the index of that page.
class PageAnchors {
 public:
  explicit PageAnchors(const AttributeIndex& index);

  /// Whether `name="`, `anchor` and `"` stand in the page in this order.
  bool Contains(TextView anchor) const;

  /// The same answer without building anything: one look at each `name="`
  /// of the index. For a page that asks once or twice.
  static bool Contains(const AttributeIndex& index, TextView anchor);

 private:
  TextView page_;
  std::vector<TextView> names_;  // sorted, for binary search
};

}  // namespace hlc
