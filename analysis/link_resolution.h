// Judging one link target against the folder under investigation. Plain text
// rules, not a URL parser: anchors are looked up in the page's own text, every
// other target is joined to the folder and given the file or folder test.
#pragma once


#include "platform/text.h"

namespace hlc {

/// The local path of `target` under `targetFolder`, or the anchor itself
/// (beginning with "#").
Text ResolveLinkPath(const Text& targetFolder, TextView target);

/// Whether `rawTarget`, named in a page whose text is `pageText`, exists.
bool LinkTargetExists(const Text& targetFolder, TextView pageText,
                      TextView rawTarget);

/// What a target comes to before anything is looked up: an anchor to find
/// in the page's text, or a path for the file test or for the folder test.
struct TargetTest {
  enum class Kind : unsigned char { kAnchor, kFile, kFolder };
  Kind kind;
  Text subject;  // the anchor's name, or the path
};

/// The ".exe+" cut, the resolution and the choice of test for `rawTarget`.
TargetTest ChooseTargetTest(const Text& targetFolder, TextView rawTarget);

}  // namespace hlc
