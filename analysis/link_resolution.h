// Judging one link target against the folder under investigation. Plain text
// rules, not a URL parser: anchors are looked up in the page's own text, every
// other target is joined to the folder and given the file or folder test.
#pragma once

#include <unordered_set>

#include "platform/text.h"

namespace hlc {

/// The local path of `target` under `targetFolder`, or the anchor itself
/// (beginning with "#").
Text ResolveLinkPath(const Text& targetFolder, TextView target);

/// Whether `rawTarget`, named in a page whose text is `pageText`, exists.
bool LinkTargetExists(const Text& targetFolder, TextView pageText,
                      TextView rawTarget);

/// The anchors a page defines: every text between `name="` and the next
/// double quote. Answers the anchor test in one lookup instead of a search of
/// the whole page per anchor link. Views into the page text, which must
/// outlive it.
class PageAnchors {
 public:
  explicit PageAnchors(TextView pageText);
  /// Whether `name="`, `anchor` and `"` stand in the page in this order.
  bool Contains(TextView anchor) const;

 private:
  TextView pageText_;
  std::unordered_set<TextView> names_;
};

/// As above, with the page's anchors already gathered.
bool LinkTargetExists(const Text& targetFolder, const PageAnchors& anchors,
                      TextView rawTarget);

}  // namespace hlc
