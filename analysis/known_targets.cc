#include "analysis/known_targets.h"

#include <cstring>
#include <functional>
#include <new>

namespace hlc {

KnownTargets::~KnownTargets() { Clear(); }

std::uint64_t KnownTargets::Hash(TextView target) { return std::hash<TextView>()(target); }

KnownTarget* KnownTargets::Probe(const Shard& shard, TextView target, std::uint64_t hash) {
  if (shard.table.empty()) return nullptr;
  const std::size_t mask = shard.table.size() - 1;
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
  if (KnownTarget* there = Probe(shard, target, hash)) return *there;
  if ((shard.count + 1) * 2 > shard.table.size()) Grow(shard);

  void* memory = ::operator new(sizeof(KnownTarget) + target.size() * sizeof(char16_t));
  auto* entry = new (memory) KnownTarget{target.size(), kind, present, false};
  if (!target.empty()) {
    std::memcpy(static_cast<void*>(entry + 1), target.data(), target.size() * sizeof(char16_t));
  }
  const std::size_t mask = shard.table.size() - 1;
  std::size_t i = hash & mask;
  while (shard.table[i].entry != nullptr) i = (i + 1) & mask;
  shard.table[i] = {hash, entry};
  ++shard.count;
  return *entry;
}

void KnownTargets::Clear() {
  for (Shard& shard : shards_) {
    for (const Slot& slot : shard.table) {
      if (slot.entry != nullptr) ::operator delete(slot.entry);
    }
    std::vector<Slot>().swap(shard.table);
    shard.count = 0;
  }
}

void KnownTargets::Grow(Shard& shard) {
  std::vector<Slot> old = std::move(shard.table);
  shard.table.assign(old.empty() ? 64 : old.size() * 2, Slot());
  const std::size_t mask = shard.table.size() - 1;
  for (const Slot& slot : old) {
    if (slot.entry == nullptr) continue;
    std::size_t i = slot.hash & mask;
    while (shard.table[i].entry != nullptr) i = (i + 1) & mask;
    shard.table[i] = slot;
  }
}

}  // namespace hlc
