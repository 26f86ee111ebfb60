#include "analysis/link_resolution.h"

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
constexpr std::size_t kLongestIndexedName = 256;

Text AnchorPattern(TextView anchor) {
  Text pattern(kNameAttribute);
  pattern.append(anchor);
  pattern.push_back(u'"');
  return pattern;
}

template <typename AnchorTest>
bool TargetExists(const Text& targetFolder, TextView rawTarget, AnchorTest hasAnchor) {
  TextView target = rawTarget;
  if (std::size_t p = TextPosition(u".exe+", target); p > 0) {
    target = LeftPart(target, static_cast<std::ptrdiff_t>(p + 3));
  }
  const Text path = ResolveLinkPath(targetFolder, target);

  if (!path.empty() && path[0] == u'#') return hasAnchor(TextView(path).substr(1));

  TextView tail = path;
  if (tail.size() > 4) tail = tail.substr(tail.size() - 5);
  return TextPosition(u".", tail) > 0 ? FileIsPresent(path) : FolderIsPresent(path);
}

}  // namespace

bool LinkTargetExists(const Text& targetFolder, TextView pageText, TextView rawTarget) {
  return TargetExists(targetFolder, rawTarget, [pageText](TextView anchor) {
    return TextPosition(AnchorPattern(anchor), pageText) > 0;
  });
}

bool LinkTargetExists(const Text& targetFolder, const PageAnchors& anchors,
                      TextView rawTarget) {
  return TargetExists(targetFolder, rawTarget,
                      [&anchors](TextView anchor) { return anchors.Contains(anchor); });
}

PageAnchors::PageAnchors(TextView pageText) : pageText_(pageText) {
  for (std::size_t from = 0;;) {
    std::size_t at = pageText.find(kNameAttribute, from);
    if (at == TextView::npos) break;
    std::size_t start = at + kNameAttribute.size();
    std::size_t quote = pageText.find(u'"', start);
    if (quote == TextView::npos) break;  // no name after this one is closed either
    // Names run to the next quote, so in a page of many unclosed `name="`
    // they overlap; long ones are left to the plain search to keep this linear.
    if (quote - start <= kLongestIndexedName) names_.insert(pageText.substr(start, quote - start));
    from = start;
  }
}

bool PageAnchors::Contains(TextView anchor) const {
  // An anchor with a double quote in it can match across the quoted names;
  // the plain search answers those rare ones, and the very long ones.
  if (anchor.size() > kLongestIndexedName || anchor.find(u'"') != TextView::npos) {
    return TextPosition(AnchorPattern(anchor), pageText_) > 0;
  }
  return names_.count(anchor) > 0;
}

}  // namespace hlc
