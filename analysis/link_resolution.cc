/*
 * Turns a raw link target into an anchor name or a local path and decides whether it exists.
 * LinkTargetExists asks ChooseTargetTest for the kind of test, which in turn relies on
 * ResolveLinkPath for the path; only then is the page text or the disk consulted.
 */
#include "analysis/link_resolution.h"

#include "platform/file_system.h"

namespace hlc {

Text ResolveLinkPath(const Text& targetFolder, TextView target) {
  const char16_t separator = PathSeparator();
  TextView base = targetFolder;

  // Each "../", wherever it stands, drops what precedes it and climbs one
  // level from the folder the previous one reached.
  for (std::size_t p; (p = TextPosition(u"../", target)) > 0;) {
    // Positions count from 1, with 0 for not found. In "sub/../a.gif" p is 5, so 7 units go and
    // "a.gif" is left.
    target = DropLeft(target, static_cast<std::ptrdiff_t>(p + 2));
    std::size_t last = base.rfind(separator);
    // Once no separator is left the base becomes empty and stays so, which makes further climbs
    // harmless.
    base = last == TextView::npos ? TextView() : base.substr(0, last);
  }
  if (std::size_t p = TextPosition(u"./", target); p > 0) {
    target = DropLeft(target, static_cast<std::ptrdiff_t>(p + 1));
  }
  // Tested after the prefixes are gone, so "./#top" counts as an anchor too.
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

  // The target's own "#" is already cut, so one found here comes from the folder's path.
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
    // For "a.exe+x" p is 2, so 5 units stay: "a.exe".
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
      // The pattern includes both quotes, so the whole name must match.
      return TextPosition(AnchorPattern(test.subject), pageText) > 0;
    case TargetTest::Kind::kFile:
      return FileIsPresent(test.subject);
    case TargetTest::Kind::kFolder:
      return FolderIsPresent(test.subject);
  }
  return false;
}

}  // namespace hlc
