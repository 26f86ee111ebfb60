// Values by path, or texts alone, for many threads that nearly always find
// one added before.
//
// Threads: Find reads without a lock; Add takes the lock of one shard of 64.
// A shard's table is published whole, and its slots are written once, hash
// before entry, so a reader that sees an entry sees its hash. A table that
// grows is replaced; the old one stays until the end, as a reader may still
// be looking at it. Values never move and stay as long as the table.
// Nothing is freed before the end, not even the list of a shard's tables:
// a block that one thread allocated and another frees while both run draws
// the threads into each other's allocator locks.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <forward_list>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <utility>

#include "platform/text.h"

namespace hlc {

// A value with its path's text right behind it: a hit reads the slot and
// then the entry, and nothing in between.
template <typename Value>
struct PathEntry {
  template <typename... Args>
  static const PathEntry* Make(TextView path, Args&&... args) {
    void* memory = ::operator new(sizeof(PathEntry) + path.size() * sizeof(char16_t));
    auto* entry = new (memory) PathEntry{Value(std::forward<Args>(args)...), path.size()};
    std::copy(path.begin(), path.end(), reinterpret_cast<char16_t*>(entry + 1));
    return entry;
  }
  static void Delete(const PathEntry* entry) {
    entry->~PathEntry();
    ::operator delete(const_cast<PathEntry*>(entry));
  }
  TextView path() const { return {reinterpret_cast<const char16_t*>(this + 1), length}; }

  mutable Value value;
  std::size_t length;
};

// For a table of texts alone: each text is its own path, held once.
struct TextEntry {
  static const TextEntry* Make(TextView path) { return new TextEntry{Text(path)}; }
  static void Delete(const TextEntry* entry) { delete entry; }
  TextView path() const { return value; }

  mutable Text value;
};

template <typename Value, typename Entry = PathEntry<Value>>
class PathTable {
 public:
  PathTable() = default;
  ~PathTable() {
    for (Shard& shard : shards_) {
      const Table* table = shard.table.load(std::memory_order_relaxed);
      if (table == nullptr) continue;
      for (std::size_t i = 0; i <= table->mask; ++i) {
        const Entry* entry = table->slots[i].entry.load(std::memory_order_relaxed);
        if (entry != nullptr) Entry::Delete(entry);
      }
    }
  }
  PathTable(const PathTable&) = delete;
  PathTable& operator=(const PathTable&) = delete;

  static std::size_t Hash(TextView path) { return std::hash<TextView>{}(path); }

  /// The value for `path`, whose hash is `hash`, or null.
  Value* Find(TextView path, std::size_t hash) {
    return Probe(ShardOf(hash).table.load(std::memory_order_acquire), path, hash);
  }

  /// The value for `path`: the one there, or else one made of `args`.
  template <typename... Args>
  Value& Add(TextView path, std::size_t hash, Args&&... args) {
    Shard& shard = ShardOf(hash);
    std::lock_guard lock(shard.mutex);
    const Table* table = shard.table.load(std::memory_order_relaxed);
    if (Value* there = Probe(table, path, hash)) return *there;
    if (table == nullptr || (shard.count + 1) * 4 > (table->mask + 1) * 3) {
      const Table& grown =
          shard.tables.emplace_front(table == nullptr ? 16 : 2 * (table->mask + 1));
      if (table != nullptr) {
        for (std::size_t i = 0; i <= table->mask; ++i) {
          const Slot& slot = table->slots[i];
          if (const Entry* entry = slot.entry.load(std::memory_order_relaxed)) {
            Put(grown, slot.hash.load(std::memory_order_relaxed), entry);
          }
        }
      }
      table = &grown;
      shard.table.store(table, std::memory_order_release);
    }
    const Entry* entry = Entry::Make(path, std::forward<Args>(args)...);
    Put(*table, hash, entry);
    ++shard.count;
    return entry->value;
  }

  /// Fetches what a Find of this hash reads first, its slot...
  void PrefetchSlot(std::size_t hash) {
    if (const Slot* slot = FirstSlot(hash)) __builtin_prefetch(slot);
  }
  /// ...and then, once that is there, its entry.
  void PrefetchEntry(std::size_t hash) {
    if (const Slot* slot = FirstSlot(hash)) {
      if (const Entry* entry = slot->entry.load(std::memory_order_acquire)) {
        __builtin_prefetch(entry);
      }
    }
  }

 private:
  struct Slot {
    std::atomic<std::size_t> hash{0};
    std::atomic<const Entry*> entry{nullptr};
  };
  struct Table {
    explicit Table(std::size_t size) : mask(size - 1), slots(new Slot[size]) {}
    std::size_t mask;  // open addressing, a power of two, at most three quarters full
    std::unique_ptr<Slot[]> slots;
  };
  struct alignas(64) Shard {
    std::atomic<const Table*> table{nullptr};
    alignas(64) std::mutex mutex;  // for adding
    std::size_t count = 0;
    std::forward_list<Table> tables;  // the first one is in use
  };
  static constexpr std::size_t kShards = 64;

  // The shard from the high bits: the table inside uses the low ones.
  Shard& ShardOf(std::size_t hash) { return shards_[(hash >> 40) % kShards]; }

  const Slot* FirstSlot(std::size_t hash) {
    const Table* table = ShardOf(hash).table.load(std::memory_order_acquire);
    return table != nullptr ? &table->slots[hash & table->mask] : nullptr;
  }

  static Value* Probe(const Table* table, TextView path, std::size_t hash) {
    if (table == nullptr) return nullptr;
    for (std::size_t i = hash & table->mask;; i = (i + 1) & table->mask) {
      const Slot& slot = table->slots[i];
      const Entry* entry = slot.entry.load(std::memory_order_acquire);
      if (entry == nullptr) return nullptr;
      if (slot.hash.load(std::memory_order_relaxed) == hash && entry->path() == path) {
        return &entry->value;
      }
    }
  }

  static void Put(const Table& table, std::size_t hash, const Entry* entry) {
    std::size_t i = hash & table.mask;
    while (table.slots[i].entry.load(std::memory_order_relaxed) != nullptr) i = (i + 1) & table.mask;
    table.slots[i].hash.store(hash, std::memory_order_relaxed);
    table.slots[i].entry.store(entry, std::memory_order_release);
  }

  std::array<Shard, kShards> shards_;
};

}  // namespace hlc
