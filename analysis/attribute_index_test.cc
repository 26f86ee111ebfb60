#include "analysis/attribute_index.h"

#include <gtest/gtest.h>

namespace hlc {
namespace {

constexpr LinkAttribute kAll[] = {LinkAttribute::kSrc, LinkAttribute::kMouseOver,
                                  LinkAttribute::kHref, LinkAttribute::kBackground,
                                  LinkAttribute::kName};

// The cursor over the index must give what the plain search gives, from
// every offset.
void ExpectAgreesWithSearch(TextView page) {
  const AttributeIndex index(page);
  for (LinkAttribute attribute : kAll) {
    AttributeCursor indexed(attribute, page, &index);
    for (std::size_t from = 0; from <= page.size(); ++from) {
      EXPECT_EQ(indexed.From(from), TextPositionFrom(AttributeText(attribute), page, from))
          << Utf8FromText(page) << " from " << from << " for " << Utf8FromText(AttributeText(attribute));
    }
  }
}

TEST(AttributeIndexTest, AgreesWithThePlainSearch) {
  for (const Text page : {
           u"<img src=\"a.gif\"><a href=\"b.htm\" onmouseover=\"f(1,'c')\">",
           u"src=\"",                                // at the very start and end
           u"data-src=\"x\" hrefsrc=\"y\" xhref=\"z\"",  // inside longer names
           u"src==\"a\" src=\"\"\"=\"=",                 // stray "=" and quotes
           u"background=\"bg.jpg\" ground=\"\" ackground=\"",
           u"<a name=\"top\"> rename=\"x\" NAME=\"y\" name=\"\"",
           u"SRC=\"a\" Href=\"b\" src = \"c\" src='d'",   // none of these
           u"",
       }) {
    ExpectAgreesWithSearch(page);
  }
}

TEST(AttributeCursorTest, SearchesWhenTheIndexIsForAnotherText) {
  const Text page = u"src=\"a\"";
  const Text other = u"xx src=\"b\"";
  const AttributeIndex index(page);
  AttributeCursor cursor(LinkAttribute::kSrc, other, &index);
  EXPECT_EQ(cursor.From(0), 4u);
}

}  // namespace
}  // namespace hlc
