#include "analysis/link_resolution.h"

#include <algorithm>

#include "platform/file_system.h"

namespace hlc {

Text ResolveLinkPath(const Text& targetFolder, TextView target) {
  const char16_t separator = PathSeparator();
  TextView base = targetFolder;

  // Each "../", wherever it stands, drops what precedes it and climbs one
  // level from the folder the previous one reached.
  for (std::size_t p; (p = TextPosition(u"../", target)) > 0;) {
    target = DropLeft(target, static_cast<std::ptrdiff_t>(p + 2));
    std::size_t last = base.rfind(separator);
    base = last == TextView::npos ? TextView() : base.substr(0, last);
  }
  if (std::size_t p = TextPosition(u"./", target); p > 0) {
    target = DropLeft(target, static_cast<std::ptrdiff_t>(p + 1));
  }
  if (!target.empty() && target[0] == u'#') return Text(target);
  if (std::size_t p = TextPosition(u"#", target); p > 0) {
    target = LeftPart(target, static_cast<std::ptrdiff_t>(p - 1));
  }

  Text joined;
  joined.reserve(base.size() + 1 + target.size());
  joined.append(base);
  joined.push_back(separator);
  joined.append(target);
  joined = ToSystemSeparators(joined);

  if (TextPosition(u"#", joined) > 0 || TextPosition(u"$", joined) > 0) {
    std::size_t last = joined.rfind(separator);
    joined.resize(last == Text::npos ? 0 : last);
  }
  return joined;
}

namespace {

constexpr TextView kNameAttribute = u"name=\"";

Text AnchorPattern(TextView anchor) {
  Text pattern(kNameAttribute);
  pattern.append(anchor);
  pattern.push_back(u'"');
  return pattern;
}

}  // namespace

TargetTest ChooseTargetTest(const Text& targetFolder, TextView rawTarget) {
  TextView target = rawTarget;
  if (std::size_t p = TextPosition(u".exe+", target); p > 0) {
    target = LeftPart(target, static_cast<std::ptrdiff_t>(p + 3));
  }
  Text path = ResolveLinkPath(targetFolder, target);
  if (!path.empty() && path[0] == u'#') return {TargetTest::Kind::kAnchor, path.substr(1)};

  // Only the last five characters choose: not the extension, not the disk.
  TextView tail = path;
  if (tail.size() > 4) tail = tail.substr(tail.size() - 5);
  const auto kind = TextPosition(u".", tail) > 0 ? TargetTest::Kind::kFile : TargetTest::Kind::kFolder;
  return {kind, std::move(path)};
}

bool LinkTargetExists(const Text& targetFolder, TextView pageText, TextView rawTarget) {
  const TargetTest test = ChooseTargetTest(targetFolder, rawTarget);
  switch (test.kind) {
    case TargetTest::Kind::kAnchor:
      return TextPosition(AnchorPattern(test.subject), pageText) > 0;
    case TargetTest::Kind::kFile:
      return FileIsPresent(test.subject);
    case TargetTest::Kind::kFolder:
      return FolderIsPresent(test.subject);
  }
  return false;
}

PageAnchors::PageAnchors(TextView pageText) : pageText_(pageText) {
  for (std::size_t at = 0; (at = TextPositionFrom(kNameAttribute, pageText, at)) > 0;) {
    const std::size_t start = at - 1 + kNameAttribute.size();
    const std::size_t quote = FindUnit(pageText, u'"', start);
    if (quote == TextView::npos) break;  // no name after this one is closed either
    // A name ends at the first quote after `name="`, and every `name="` holds
    // a quote: names never overlap, so all of them together are no longer
    // than the page, however long one is.
    names_.push_back(pageText.substr(start, quote - start));
    at = start;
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
    const std::size_t closing = static_cast<std::size_t>(name->data() - pageText_.data()) + name->size();
    const TextView after = pageText_.substr(closing);
    if (after.size() > rest.size() && after.substr(0, rest.size()) == rest &&
        after[rest.size()] == u'"') {
      return true;
    }
  }
  return false;
}

}  // namespace hlc
