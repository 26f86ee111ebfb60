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

}  // namespace hlc
