#include "analysis/link_check.h"

#include <optional>

#include "analysis/link_resolution.h"
#include "analysis/page_text.h"
#include "platform/error.h"
#include "platform/file_system.h"

namespace hlc {
namespace {

constexpr TextView kQuote = u"\"";

// The next position of a one-character text at or after an offset that only
// grows. Remembers the last answer, so a scan that asks again and again for a
// character the rest of the page lacks looks through the page once.
class NextOccurrence {
 public:
  NextOccurrence(TextView text, char16_t c) : text_(text), c_(c) {}

  /// As TextPosition of the character in DropLeft(text, from), but counted
  /// from the start of the text; 0 when there is none.
  std::size_t From(std::size_t from) {
    if (!searched_ || from > found_) {
      found_ = FindUnit(text_, c_, from);
      searched_ = true;
    }
    return found_ == TextView::npos ? 0 : found_ + 1;
  }

 private:
  TextView text_;
  char16_t c_;
  bool searched_ = false;
  std::size_t found_ = 0;  // npos once the rest of the text has none
};

}  // namespace

void LinkResults::Clear() {
  linkTargets.clear();
  missingTargets.clear();
  pagesWithMissing.clear();
  linkedPages.clear();
  linkedOtherFiles.clear();
  linkedMwFiles.clear();
  pageCharsets.clear();
}

Text MissingPageMessage(const Text& pageName) { return pageName + u"がありません。"; }

LinkCheckRun::LinkCheckRun(Text targetFolder, LinkResults& results, MissingPageNotice& notice)
    : targetFolder_(std::move(targetFolder)), results_(results), notice_(notice) {}

void LinkCheckRun::CheckSelectedPages(const std::vector<PageItem>& pages) {
  results_.Clear();
  knownTargets_.Clear();
  const std::size_t count = pages.size();
  for (std::size_t i = 0; i < count; ++i) {
    if (pages[i].selected) CheckPageLinks(pages[i].name);
  }
}

void LinkCheckRun::CheckPageLinks(const Text& pageName) {
  const Text path = targetFolder_ + PathSeparator() + pageName;
  if (!FileIsPresent(path)) {
    notice_.Beep();
    notice_.ShowMissingPage(pageName, MissingPageMessage(pageName));
    return;
  }
  const PageText page = LoadPageText(path);
  results_.pageCharsets.push_back(page.utf8Declared ? u"UTF-8" : u"UTF以外");

  anchors_.reset();
  anchorQueries_ = 0;
  currentPage_ = page.text;
  attributes_.emplace(currentPage_);
  // The views into the page end with it, also when a scan leaves with a
  // failure: a later text at the same address is not taken for this page.
  struct ForgetPage {
    LinkCheckRun& run;
    ~ForgetPage() {
      run.anchors_.reset();
      run.attributes_.reset();
      run.currentPage_ = {};
    }
  } forget{*this};
  ScanSrc(pageName, page.text);
  ScanMouseOver(pageName, page.text);
  ScanHref(pageName, page.text);
  ScanBackground(pageName, page.text);
}

void LinkCheckRun::ScanSrc(const Text& pageName, TextView pageText) {
  ScanQuotedAttribute(LinkAttribute::kSrc, pageName, pageText);
}

void LinkCheckRun::ScanBackground(const Text& pageName, TextView pageText) {
  ScanQuotedAttribute(LinkAttribute::kBackground, pageName, pageText);
}

// The scan cuts its working text from the front as it goes; here that text
// is pageText from offset `w` on, and cutting it is moving `w`. Positions
// below count from 1 over the whole page text.
void LinkCheckRun::ScanQuotedAttribute(LinkAttribute attribute, const Text& pageName,
                                       TextView pageText) {
  AttributeCursor next(attribute, pageText, attributes_ ? &*attributes_ : nullptr);
  const std::size_t length = AttributeText(attribute).size();
  std::size_t w = 0;
  for (std::size_t p; (p = next.From(w)) > 0;) {
    w = p - 1 + length;
    const std::size_t q = TextPositionFrom(kQuote, pageText, w);
    if (q == 0) {
      // No closing quote: one empty target, and no attribute text is left.
      RecordLink(pageName, pageText, TextView());
      break;
    }
    const TextView target = pageText.substr(w, q - 1 - w);
    w = q;
    RecordLink(pageName, pageText, target);
  }
}

void LinkCheckRun::ScanMouseOver(const Text& pageName, TextView pageText) {
  NextOccurrence comma(pageText, u',');
  NextOccurrence apostrophe(pageText, u'\'');
  AttributeCursor next(LinkAttribute::kMouseOver, pageText, attributes_ ? &*attributes_ : nullptr);
  const std::size_t length = AttributeText(LinkAttribute::kMouseOver).size();
  std::size_t w = 0;
  for (std::size_t p; (p = next.From(w)) > 0;) {
    w = p - 1 + length;
    if (std::size_t c = comma.From(w); c > 0) w = c;
    if (std::size_t a = apostrophe.From(w); a > 0) w = a;
    // W is not cut behind the target: the next pass starts after the
    // opening apostrophe.
    const std::size_t close = apostrophe.From(w);
    const TextView target = close > 0 ? pageText.substr(w, close - 1 - w) : TextView();
    RecordLink(pageName, pageText, target);
  }
}

void LinkCheckRun::ScanHref(const Text& pageName, TextView pageText) {
  AttributeCursor next(LinkAttribute::kHref, pageText, attributes_ ? &*attributes_ : nullptr);
  const std::size_t length = AttributeText(LinkAttribute::kHref).size();
  std::size_t w = 0;
  for (std::size_t p; (p = next.From(w)) > 0;) {
    w = p - 1 + length;
    const std::size_t q = TextPositionFrom(kQuote, pageText, w);
    Text value;
    if (q > 0) {
      value = pageText.substr(w, q - 1 - w);
      w = q;
    }

    if (TextPosition(u".css", FileExtension(value)) > 0) {
      Text joined = ExpandStyleSheet(value);
      if (!joined.empty()) value += joined;
    }
    if (std::size_t cut = TextPosition(u"###", value); cut > 0) value.resize(cut - 1);
    value += u"&&&";

    std::size_t v = 0;
    for (std::size_t t; (t = TextPositionFrom(u"&&&", value, v)) > 0;) {
      TextView target = TextView(value).substr(v, t - 1 - v);
      v = t + 2;
      if (TextPosition(u"..", target) > 0 && TextPosition(u"../", target) == 0) {
        target = DropLeft(target, 2);
      }
      RecordLink(pageName, pageText, target);
    }
    if (q == 0) break;  // no closing quote: no attribute text is left
  }
}

Text LinkCheckRun::ExpandStyleSheet(TextView value) {
  Text sheet;
  try {
    sheet = LoadPageText(targetFolder_ + PathSeparator() + Text(value)).text;
  } catch (const PlatformError&) {
    // A style sheet that cannot be read is not expanded; its link is then
    // judged like any other, so a broken one shows up as missing.
    return {};
  }
  TextView c = sheet;
  Text joined;
  for (std::size_t amp; (amp = TextPosition(u"&", c)) > 0;) {
    const TextView piece = LeftPart(c, static_cast<std::ptrdiff_t>(amp - 1));
    c = DropLeft(c, static_cast<std::ptrdiff_t>(amp));
    joined += u"&&&";
    joined += LeftPart(piece, static_cast<std::ptrdiff_t>(TextPosition(u"#", piece)) - 1);
  }
  return joined;
}

bool LinkCheckRun::AnchorInCurrentPage(TextView anchor) {
  // A few anchor links are answered from the page's `name="` as they come;
  // a page of many gets its anchors sorted once.
  constexpr int kQueriesBeforeSorting = 8;
  if (!anchors_ && ++anchorQueries_ > kQueriesBeforeSorting) anchors_.emplace(*attributes_);
  if (anchors_) return anchors_->Contains(anchor);
  return PageAnchors::Contains(*attributes_, anchor);
}

void LinkCheckRun::RecordLink(const Text& pageName, TextView pageText, TextView target) {
  KnownTarget& entry = knownTargets_.FindOrAdd(target);

  bool exists;
  if (attributes_ && pageText.data() == currentPage_.data() &&
      pageText.size() == currentPage_.size()) {
    if (!entry.tested) {
      const TargetTest test = ChooseTargetTest(targetFolder_, target);
      entry.kind = test.kind;
      if (test.kind == TargetTest::Kind::kFile) entry.present = FileIsPresent(test.subject);
      if (test.kind == TargetTest::Kind::kFolder) entry.present = FolderIsPresent(test.subject);
      entry.tested = true;
    }
    if (entry.kind == TargetTest::Kind::kAnchor) {
      // Anchors belong to the page that names them; the name is worked out
      // again rather than kept for every target.
      exists = AnchorInCurrentPage(ChooseTargetTest(targetFolder_, target).subject);
    } else {
      exists = entry.present;
    }
  } else {
    // Asked about some other text than the page under check: the rule
    // itself, nothing remembered.
    exists = LinkTargetExists(targetFolder_, pageText, target);
  }

  if (!exists) {
    results_.missingTargets.emplace_back(target);
    results_.pagesWithMissing.push_back(pageName);
    return;
  }
  if (entry.filed) return;
  entry.filed = true;
  results_.linkTargets.emplace_back(target);
  const TextView extension = FileExtension(target);
  if (TextPosition(u".htm", extension) > 0) {
    results_.linkedPages.emplace_back(target);
  } else if (TextPosition(u".mw", extension) > 0) {
    results_.linkedMwFiles.emplace_back(target);
  } else {
    results_.linkedOtherFiles.emplace_back(target);
  }
}

}  // namespace hlc
