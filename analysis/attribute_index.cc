#include "analysis/attribute_index.h"

namespace hlc {
namespace {

constexpr std::array<TextView, 4> kAttributeTexts = {
    u"src=\"", u"onmouseover=\"", u"href=\"", u"background=\""};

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

}  // namespace hlc
