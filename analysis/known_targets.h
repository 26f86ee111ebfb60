// What each distinct link target came to earlier in one link check run. A
// site names the same few pictures and pages thousands of times: each target
// is resolved and tested once, and filed once.
#pragma once

#include <cstdint>
#include <vector>

#include "analysis/link_resolution.h"
#include "platform/text.h"

namespace hlc {

struct KnownTarget {
  bool tested = false;
  TargetTest::Kind kind = TargetTest::Kind::kFile;
  bool present = false;  // the file or folder test's answer
  bool filed = false;    // already a row of linkTargets
  Text anchor;           // the name an anchor target looks for
};

/// Open addressing over the targets' hashes, the entries in one array: a
/// lookup touches a slot and its entry, not a chain of nodes.
class KnownTargets {
 public:
  /// The entry for `target`, new and empty the first time. Valid until the
  /// next call.
  KnownTarget& FindOrAdd(TextView target);
  void Clear();

 private:
  struct Slot {
    std::uint64_t hash = 0;
    std::uint32_t entry = 0;  // index + 1; 0 is an empty slot
  };
  struct Entry {
    Text target;
    KnownTarget known;
  };
  void Grow();

  std::vector<Slot> slots_;
  std::vector<Entry> entries_;
};

}  // namespace hlc
