// Moving one file to the desktop's trash in freedesktop.org's layout (the
// home trash, or the trash folder of the file's own volume, each file with
// its .trashinfo), so a file manager can put it back.
// A file that cannot go there stays where it was: nothing is ever deleted,
// and nothing is copied.
#pragma once

#include "platform/text.h"

namespace hlc {

enum class TrashOutcome {
  kMoved,         // in a trash, with its .trashinfo
  kMissing,       // no such file
  kNoTrash,       // no usable trash for the file's volume
  kNoPermission,  // the system does not let us move it
  kFailed,        // anything else
};

struct TrashResult {
  TrashOutcome outcome = TrashOutcome::kFailed;
  Text reason;  // for the user, in Japanese; empty when moved
};

/// Moves the entry at `path` (a link itself, not its target) to the trash,
/// then checks that it left its place and that the trash holds it with a
/// .trashinfo naming `path`.
TrashResult MoveToTrash(const Text& path);

}  // namespace hlc
