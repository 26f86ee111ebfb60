/*
 * Keeps one entry per distinct target text in hash tables split into shards, each behind its own
 * lock. The top bits of a hash pick the shard and its low bits the first slot, from where a probe
 * walks on slot by slot. Find and Add both look through Probe; Add then grows the table if needed,
 * cuts the entry from the shard's blocks and fills a slot last.
 */
#include "analysis/known_targets.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <new>

namespace hlc {

KnownTargets::~KnownTargets() = default;

std::uint64_t KnownTargets::Hash(TextView target) { return std::hash<TextView>()(target); }

KnownTarget* KnownTargets::Probe(const Shard& shard, TextView target, std::uint64_t hash) {
  if (shard.table.empty()) return nullptr;
  const std::size_t mask = shard.table.size() - 1;
  // Ends because Add leaves at least a quarter of the slots empty. Slots are not vacated one by
  // one, so the first empty one proves the target absent.
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot& slot = shard.table[i];
    if (slot.entry == nullptr) return nullptr;
    if (slot.hash == hash && slot.entry->text() == target) return slot.entry;
  }
}

KnownTarget* KnownTargets::Find(TextView target, std::uint64_t hash) {
  Shard& shard = ShardOf(hash);
  std::lock_guard lock(shard.mutex);
  return Probe(shard, target, hash);
}

KnownTarget& KnownTargets::Add(TextView target, std::uint64_t hash, TargetTest::Kind kind,
                               bool present) {
  Shard& shard = ShardOf(hash);
  std::lock_guard lock(shard.mutex);
  // The lock was free between the caller's Find and this call, so another thread may have added
  // the target; its answer wins.
  if (KnownTarget* there = Probe(shard, target, hash)) return *there;
  if (target.size() > UINT32_MAX) throw std::bad_alloc();
  // With 16 slots the 13th entry makes 52 > 48 and doubles the table; an empty table grows at the
  // first.
  if ((shard.count + 1) * 4 > shard.table.size() * 3) Grow(shard);

  void* memory = Allocate(shard, sizeof(KnownTarget) + target.size() * sizeof(char16_t));
  auto* entry =
      new (memory) KnownTarget{static_cast<std::uint32_t>(target.size()), kind, present, false};
  if (!target.empty()) {
    std::memcpy(static_cast<void*>(entry + 1), target.data(), target.size() * sizeof(char16_t));
  }
  // Taken after Grow, which may have changed the table's size.
  const std::size_t mask = shard.table.size() - 1;
  std::size_t i = hash & mask;
  while (shard.table[i].entry != nullptr) i = (i + 1) & mask;
  shard.table[i] = {hash, entry};
  ++shard.count;
  return *entry;
}

void KnownTargets::Clear() {
  for (Shard& shard : shards_) {
    // Swapping gives the memory back, which clear() on the vector would not.
    std::vector<Slot>().swap(shard.table);
    shard.retired.clear();
    shard.count = 0;
    shard.blocks.clear();
    shard.blockWords = shard.usedWords = 0;
  }
}

// Entries are never freed one by one, so they are cut from blocks: no
// allocation and no allocator's header each. Blocks start small, for the
// shards of a small site, and grow.
void* KnownTargets::Allocate(Shard& shard, std::size_t bytes) {
  // Blocks of at most 8 KB: what the last block of each shard leaves
  // unused stays small beside the entries themselves.
  constexpr std::size_t kFirstBlockWords = 32;
  constexpr std::size_t kLargestBlockWords = 1024;
  const std::size_t words = (bytes + sizeof(std::uint64_t) - 1) / sizeof(std::uint64_t);
  if (shard.blocks.empty() || shard.blockWords - shard.usedWords < words) {
    std::size_t size = shard.blocks.empty() ? kFirstBlockWords
                                            : std::min(shard.blockWords * 2, kLargestBlockWords);
    // A text too long for the usual size gets a block of its own length; the next block is 1024
    // words again.
    size = std::max(size, words);
    shard.blocks.push_front(std::make_unique_for_overwrite<std::uint64_t[]>(size));
    shard.blockWords = size;
    shard.usedWords = 0;
  }
  void* memory = shard.blocks.front().get() + shard.usedWords;
  shard.usedWords += words;
  return memory;
}

void KnownTargets::Grow(Shard& shard) {
  const std::vector<Slot>& old = shard.retired.emplace_front(std::move(shard.table));
  shard.table.assign(old.empty() ? 16 : old.size() * 2, Slot());
  const std::size_t mask = shard.table.size() - 1;
  for (const Slot& slot : old) {
    if (slot.entry == nullptr) continue;
    std::size_t i = slot.hash & mask;
    while (shard.table[i].entry != nullptr) i = (i + 1) & mask;
    shard.table[i] = slot;
  }
}

}  // namespace hlc
