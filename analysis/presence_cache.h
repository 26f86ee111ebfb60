// The presence tests of link targets, kept across link check runs: a site's
// folders are checked one run each, and their pages name the same files by
// the same paths again and again. Each path is tested once, with the same
// call a run makes itself; the disk is taken not to change meanwhile.
//
// Threads: Present may be called from many threads at once; each takes the
// lock of one shard of 64.
#pragma once

#include <array>
#include <cstddef>
#include <mutex>
#include <unordered_map>

#include "platform/text.h"

namespace hlc {

class PresenceCache {
 public:
  /// FileIsPresent(path), or FolderIsPresent(path) for a folder, asked once.
  bool Present(const Text& path, bool folder);

  /// Forgets every answer.
  void Clear();

 private:
  static constexpr std::size_t kShards = 64;
  struct alignas(64) Shard {
    std::mutex mutex;
    std::unordered_map<Text, bool> files, folders;
  };
  std::array<Shard, kShards> shards_;
};

}  // namespace hlc
