#include "analysis/attribute_index.h"

#include <algorithm>

namespace hlc {
namespace {

constexpr std::array<TextView, 5> kAttributeTexts = {
    u"src=\"", u"onmouseover=\"", u"href=\"", u"background=\"", u"name=\""};

}  // namespace

TextView AttributeText(LinkAttribute attribute) {
  return kAttributeTexts[static_cast<std::size_t>(attribute)];
}

AttributeIndex::AttributeIndex(TextView page) : page_(page) {
  // Every attribute text ends in `="`, and no two end in the same letter
  // before it, so each `="` starts at most one of them.
  for (std::size_t at = 0; (at = FindUnit(page, u'=', at)) != TextView::npos; ++at) {
    if (at + 1 >= page.size() || page[at + 1] != u'"') continue;
    const std::size_t end = at + 2;
    for (std::size_t a = 0; a < kAttributeTexts.size(); ++a) {
      const TextView text = kAttributeTexts[a];
      if (end >= text.size() && page.compare(end - text.size(), text.size(), text) == 0) {
        starts_[a].push_back(end - text.size());
        break;
      }
    }
  }
}

AttributeCursor::AttributeCursor(LinkAttribute attribute, TextView text,
                                 const AttributeIndex* index)
    : attribute_(AttributeText(attribute)), text_(text) {
  if (index && index->page().data() == text.data() && index->page().size() == text.size()) {
    starts_ = &index->Starts(attribute);
  }
}

std::size_t AttributeCursor::From(std::size_t from) {
  if (!starts_) return TextPositionFrom(attribute_, text_, from);
  while (next_ < starts_->size() && (*starts_)[next_] < from) ++next_;
  return next_ < starts_->size() ? (*starts_)[next_] + 1 : 0;
}

PageAnchors::PageAnchors(const AttributeIndex& index) : page_(index.page()) {
  const std::size_t length = AttributeText(LinkAttribute::kName).size();
  for (std::size_t at : index.Starts(LinkAttribute::kName)) {
    const std::size_t start = at + length;
    const std::size_t quote = FindUnit(page_, u'"', start);
    if (quote == TextView::npos) break;  // no name after this one is closed either
    // A name ends at the first quote after `name="`, and every `name="` holds
    // a quote: names never overlap, so all of them together are no longer
    // than the page, however long one is.
    names_.push_back(page_.substr(start, quote - start));
  }
  std::sort(names_.begin(), names_.end());
}

bool PageAnchors::Contains(TextView anchor) const {
  // The anchor up to its first quote must be a whole name; with a quote in
  // it, the rest must follow that name's closing quote in the page. Such
  // anchors come only from onmouseover values and style-sheet pieces; each
  // name equal to the part before the quote is tried in turn.
  const std::size_t quote = FindUnit(anchor, u'"');
  const auto [first, last] = std::equal_range(names_.begin(), names_.end(), anchor.substr(0, quote));
  if (quote == TextView::npos) return first != last;
  const TextView rest = anchor.substr(quote);  // from its first quote on
  for (auto name = first; name != last; ++name) {
    const auto closing = static_cast<std::size_t>(name->data() - page_.data()) + name->size();
    const TextView after = page_.substr(closing);
    if (after.size() > rest.size() && after.substr(0, rest.size()) == rest &&
        after[rest.size()] == u'"') {
      return true;
    }
  }
  return false;
}

bool PageAnchors::Contains(const AttributeIndex& index, TextView anchor) {
  // Every `name="` of the page is in the index, so looking behind each one
  // is the search for `name="`, the anchor and `"`, whatever the anchor holds.
  const TextView page = index.page();
  const std::size_t length = AttributeText(LinkAttribute::kName).size();
  for (std::size_t at : index.Starts(LinkAttribute::kName)) {
    const std::size_t start = at + length;
    if (page.size() - start > anchor.size() && page[start + anchor.size()] == u'"' &&
        page.compare(start, anchor.size(), anchor) == 0) {
      return true;
    }
  }
  return false;
}

}  // namespace hlc
