/*
 * Answers from tables split by path hash, with files and folders kept apart, and asks the file
 * system only on a miss.
 */
#include "analysis/presence_cache.h"

#include <functional>

#include "platform/file_system.h"

namespace hlc {

bool PresenceCache::Present(const Text& path, bool folder) {
  Shard& shard = shards_[(std::hash<Text>{}(path) >> 40) % kShards];
  auto& answers = folder ? shard.folders : shard.files;
  {
    std::lock_guard lock(shard.mutex);
    if (auto it = answers.find(path); it != answers.end()) return it->second;
  }
  // Tested outside the lock: the other paths of the shard stay answerable.
  const bool present = folder ? FolderIsPresent(path) : FileIsPresent(path);
  std::lock_guard lock(shard.mutex);
  // Two threads may miss the same path together; emplace then keeps the answer stored first.
  answers.emplace(path, present);
  return present;
}

void PresenceCache::Clear() {
  for (Shard& shard : shards_) {
    // Locks one shard at a time.
    std::lock_guard lock(shard.mutex);
    std::unordered_map<Text, bool>().swap(shard.files);
    std::unordered_map<Text, bool>().swap(shard.folders);
  }
}

}  // namespace hlc
