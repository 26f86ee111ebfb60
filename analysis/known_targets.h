// What each distinct link target came to in one link check run: how it is
// tested and the file or folder test's answer, found once per run however
// many pages name it, and whether it is filed already.
//
// Threads: Find and Add may be called from many threads at once (the table
// is cut into shards, each with its own lock). An entry never moves and its
// text, kind and answer never change once added. Its `filed` flag belongs
// to the one thread that files targets into the lists; no other touches it.
// Nothing is freed before Clear, not even a table outgrown: a block that
// one thread allocated and another frees while both run draws the threads
// into each other's allocator locks.
#pragma once

#include <array>
#include <cstdint>
#include <forward_list>
#include <memory>
#include <mutex>
#include <vector>

#include "analysis/link_resolution.h"
#include "platform/text.h"

namespace hlc {

/// One distinct target. Its text is stored right behind it, so the flags
/// and the text that a lookup compares share a cache line.
struct KnownTarget {
  std::uint32_t length;
  TargetTest::Kind kind;
  bool present;  // the file or folder test's answer; unused for anchors
  bool filed;    // already a row of linkTargets: the filing thread's alone

  TextView text() const { return {reinterpret_cast<const char16_t*>(this + 1), length}; }
};

class KnownTargets {
 public:
  KnownTargets() = default;
  KnownTargets(const KnownTargets&) = delete;
  KnownTargets& operator=(const KnownTargets&) = delete;
  ~KnownTargets();

  static std::uint64_t Hash(TextView target);

  /// The entry for `target` (whose Hash is `hash`), or null.
  KnownTarget* Find(TextView target, std::uint64_t hash);
  /// Adds `target` with its test, or gives the entry that another thread
  /// added in the meantime. A target of 2^32 code units or more (a page of
  /// more than 8 GB) fails with std::bad_alloc.
  KnownTarget& Add(TextView target, std::uint64_t hash, TargetTest::Kind kind, bool present);

  /// Forgets every entry. Not while other threads use the table.
  void Clear();

 private:
  // A slot holds the hash and the entry's place: a hit reads the slot and
  // then the entry with its text, and nothing in between.
  struct Slot {
    std::uint64_t hash = 0;
    KnownTarget* entry = nullptr;
  };
  struct alignas(64) Shard {
    std::mutex mutex;
    std::vector<Slot> table;  // open addressing, a power of two, at most 3/4 full
    std::forward_list<std::vector<Slot>> retired;  // the tables it outgrew
    std::size_t count = 0;
    // The entries, one after the other in blocks that never move; the
    // newest block first.
    std::forward_list<std::unique_ptr<std::uint64_t[]>> blocks;
    std::size_t blockWords = 0;  // the size of the newest block
    std::size_t usedWords = 0;   // how much of it is taken
  };
  // Enough shards that the threads seldom want the same one at once: a
  // lock that is taken sleeps, and a miss in a thread's recent targets is
  // mostly a target that only its page names.
  static constexpr int kShardBits = 8;

  Shard& ShardOf(std::uint64_t hash) { return shards_[hash >> (64 - kShardBits)]; }
  static KnownTarget* Probe(const Shard& shard, TextView target, std::uint64_t hash);
  static void Grow(Shard& shard);
  static void* Allocate(Shard& shard, std::size_t bytes);

  std::array<Shard, std::size_t{1} << kShardBits> shards_;
};

}  // namespace hlc
