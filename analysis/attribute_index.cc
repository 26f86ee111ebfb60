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

namespace {

// Names run to the next quote, so in a page of many unclosed `name="` they
// overlap; long ones are left to the plain search to keep the index linear.
constexpr std::size_t kLongestIndexedName = 256;

Text AnchorPattern(TextView anchor) {
  Text pattern(u"name=\"");
  pattern.append(anchor);
  pattern.push_back(u'"');
  return pattern;
}

// An anchor with a double quote in it can match across the quoted names;
// the plain search answers those rare ones, and the very long ones.
bool NeedsPlainSearch(TextView anchor) {
  return anchor.size() > kLongestIndexedName || FindUnit(anchor, u'"') != TextView::npos;
}

}  // namespace

PageAnchors::PageAnchors(const AttributeIndex& index) : page_(index.page()) {
  const std::size_t length = AttributeText(LinkAttribute::kName).size();
  for (std::size_t at : index.Starts(LinkAttribute::kName)) {
    const std::size_t start = at + length;
    const std::size_t quote = FindUnit(page_, u'"', start);
    if (quote == TextView::npos) break;  // no name after this one is closed either
    if (quote - start <= kLongestIndexedName) names_.push_back(page_.substr(start, quote - start));
  }
  std::sort(names_.begin(), names_.end());
}

bool PageAnchors::Contains(TextView anchor) const {
  if (NeedsPlainSearch(anchor)) return TextPosition(AnchorPattern(anchor), page_) > 0;
  return std::binary_search(names_.begin(), names_.end(), anchor);
}

bool PageAnchors::Contains(const AttributeIndex& index, TextView anchor) {
  const TextView page = index.page();
  if (NeedsPlainSearch(anchor)) return TextPosition(AnchorPattern(anchor), page) > 0;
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
