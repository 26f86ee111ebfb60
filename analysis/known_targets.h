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
};

/// Open addressing over the targets' hashes, the entries in one array and
/// their texts in another: a lookup touches a slot, its entry and its text,
/// not a chain of nodes, and a target costs no allocation of its own.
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
    std::size_t offset;  // of the target's text in texts_
    std::size_t length;
    KnownTarget known;
  };
  void Grow();

  std::vector<Slot> slots_;
  std::vector<Entry> entries_;
  Text texts_;
};

}  // namespace hlc
