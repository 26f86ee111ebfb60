// ResolveLinkPath and LinkTargetExists on arbitrary targets. The first byte
// picks the folder under investigation (the fixture site, its "#" and "$"
// folders, the root); the rest is a page text and a target, split at the
// first 0xFF byte. The resolved path must equal the plain form's path and
// be an anchor taken from the target's end, or begin with the folder cut at
// one of its separators; the existence test, and the anchor index for
// anchors, must agree with the plain form (fuzz/reference_rules.h).
#include <cstdint>

#include "analysis/attribute_index.h"
#include "analysis/link_resolution.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/reference_rules.h"

namespace hlc::fuzz {
namespace {

bool StartsWithFolderLevel(TextView path, TextView folder) {
  // The folder itself, or the folder up to one of its "/", then the end of
  // the path or a "/".
  for (std::size_t cut = folder.size() + 1; cut-- > 0;) {
    if (cut < folder.size() && folder[cut] != u'/') continue;
    if (path.substr(0, cut) != folder.substr(0, cut)) continue;
    if (path.size() == cut || path[cut] == u'/') return true;
  }
  return false;
}

}  // namespace
}  // namespace hlc::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace hlc;
  using namespace hlc::fuzz;
  if (size == 0) return 0;
  const auto& folders = FuzzSite::Get().targetFolders();
  const Text& folder = folders[data[0] % folders.size()];
  std::string_view rest = AsBytes(data + 1, size - 1);
  const std::size_t split = rest.find('\xFF');
  const Text pageText = TextFromFuzzBytes(split == std::string_view::npos ? "" : rest.substr(0, split));
  const Text target = TextFromFuzzBytes(split == std::string_view::npos ? rest : rest.substr(split + 1));
  const std::string shown = "folder " + Printable(folder) + "\ntarget " + Printable(target);

  const Text path = ResolveLinkPath(folder, target);
  const Text expected = reference::ResolveLinkPath(folder, target);
  FUZZ_REQUIRE(path == expected, shown + "\nresolved " + Printable(path) + "\nexpected " +
                                     Printable(expected));
  if (!path.empty() && path[0] == u'#') {
    FUZZ_REQUIRE(TextView(target).ends_with(path), shown);
  } else {
    FUZZ_REQUIRE(StartsWithFolderLevel(path, folder), shown + "\nresolved " + Printable(path));
  }

  const bool exists = LinkTargetExists(folder, pageText, target);
  FUZZ_REQUIRE(exists == reference::LinkTargetExists(folder, pageText, target),
               shown + "\npage " + Printable(pageText));

  // The choice of test on its own, and the anchor index against the plain
  // search of the page.
  Text cut = target;
  if (std::size_t p = reference::Position(u".exe+", cut)) cut = reference::Left(cut, p + 3);
  const Text cutPath = reference::ResolveLinkPath(folder, cut);
  const TargetTest test = ChooseTargetTest(folder, target);
  if (reference::Position(u"#", cutPath) == 1) {
    FUZZ_REQUIRE(test.kind == TargetTest::Kind::kAnchor, shown);
    FUZZ_REQUIRE(test.subject == reference::Drop(cutPath, 1), shown);
    const AttributeIndex index(pageText);
    FUZZ_REQUIRE(PageAnchors(index).Contains(test.subject) == exists,
                 shown + "\npage " + Printable(pageText));
    FUZZ_REQUIRE(PageAnchors::Contains(index, test.subject) == exists,
                 shown + "\npage " + Printable(pageText));
  } else {
    const Text tail = cutPath.size() > 4 ? reference::Drop(cutPath, cutPath.size() - 5) : cutPath;
    const auto kind = reference::Position(u".", tail) > 0 ? TargetTest::Kind::kFile
                                                          : TargetTest::Kind::kFolder;
    FUZZ_REQUIRE(test.kind == kind && test.subject == cutPath,
                 shown + "\nsubject " + Printable(test.subject));
  }
  return 0;
}
