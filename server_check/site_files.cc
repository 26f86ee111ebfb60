#include "server_check/site_files.h"

#include <algorithm>
#include <functional>
#include <new>
#include <vector>

#include "platform/error.h"
#include "platform/file_system.h"
#include "platform/folder_listing.h"

namespace hlc {

SiteFiles::SiteFiles(Text folder) : folder_(std::move(folder)) {}

SiteFiles::~SiteFiles() {
  for (Shard& shard : shards_) {
    const Table* table = shard.table.load(std::memory_order_relaxed);
    if (table == nullptr) continue;
    for (std::size_t i = 0; i <= table->mask; ++i) {
      const Entry* entry = table->slots[i].entry.load(std::memory_order_relaxed);
      if (entry == nullptr) continue;
      entry->~Entry();
      ::operator delete(const_cast<Entry*>(entry));
    }
  }
}

const SiteFiles::Entry* SiteFiles::Probe(const Table* table, TextView path, std::size_t hash) {
  if (table == nullptr) return nullptr;
  for (std::size_t i = hash & table->mask;; i = (i + 1) & table->mask) {
    const Slot& slot = table->slots[i];
    const Entry* entry = slot.entry.load(std::memory_order_acquire);
    if (entry == nullptr) return nullptr;
    if (slot.hash.load(std::memory_order_relaxed) == hash && entry->path() == path) return entry;
  }
}

// With the shard's lock held.
const SiteFiles::Entry* SiteFiles::Add(Shard& shard, TextView path, std::size_t hash,
                                       Lookup lookup) {
  auto put = [](const Table& table, std::size_t hash, const Entry* entry) {
    std::size_t i = hash & table.mask;
    while (table.slots[i].entry.load(std::memory_order_relaxed) != nullptr) i = (i + 1) & table.mask;
    table.slots[i].hash.store(hash, std::memory_order_relaxed);
    table.slots[i].entry.store(entry, std::memory_order_release);
  };
  const Table* table = shard.table.load(std::memory_order_relaxed);
  if (table == nullptr || (shard.count + 1) * 2 > table->mask + 1) {
    auto grown = std::make_unique<Table>(table == nullptr ? 16 : 2 * (table->mask + 1));
    if (table != nullptr) {
      for (std::size_t i = 0; i <= table->mask; ++i) {
        const Slot& slot = table->slots[i];
        if (const Entry* entry = slot.entry.load(std::memory_order_relaxed)) {
          put(*grown, slot.hash.load(std::memory_order_relaxed), entry);
        }
      }
    }
    shard.tables.push_back(std::move(grown));
    table = shard.tables.back().get();
    shard.table.store(table, std::memory_order_release);
  }
  void* memory = ::operator new(sizeof(Entry) + path.size() * sizeof(char16_t));
  auto* entry = new (memory) Entry{std::move(lookup), path.size()};
  std::copy(path.begin(), path.end(), reinterpret_cast<char16_t*>(entry + 1));
  put(*table, hash, entry);
  ++shard.count;
  return entry;
}

Text SiteFiles::SystemPath(TextView path) const {
  Text out = folder_;
  if (!path.empty()) out += PathSeparator() + ToSystemSeparators(path);
  return out;
}

const SiteFiles::Listing& SiteFiles::ListingOf(const Text& folderPath) {
  ListingSlot* slot = nullptr;
  {
    std::shared_lock lock(listingsMutex_);
    if (auto it = listings_.find(folderPath); it != listings_.end()) slot = &it->second;
  }
  if (slot == nullptr) {
    std::unique_lock lock(listingsMutex_);
    slot = &listings_.try_emplace(folderPath).first->second;
  }
  // Listed outside the map's lock: the other folders stay readable.
  std::call_once(slot->listed, [&] {
    Listing& listing = slot->listing;
    std::vector<Text> files, folders;
    try {
      const Text system = SystemPath(folderPath);
      files = ListFolderFiles(system, u"*");
      folders = ListSubFolders(system);
    } catch (const PlatformError&) {
      // A folder that cannot be read serves nothing.
    }
    for (Text& name : files) {
      listing.byFoldedName.emplace(LowerCaseText(name), name);
      listing.files.insert(std::move(name));
    }
    for (Text& name : folders) {
      listing.byFoldedName.emplace(LowerCaseText(name), name);
      listing.folders.insert(std::move(name));
    }
  });
  return slot->listing;
}

std::size_t SiteFiles::Hash(TextView path) { return std::hash<TextView>{}(path); }

const SiteFiles::Lookup& SiteFiles::Find(TextView path) { return Find(path, Hash(path)); }

const SiteFiles::Lookup& SiteFiles::Find(TextView path, std::size_t hash) {
  Shard& shard = ShardOf(hash);
  if (const Entry* entry = Probe(shard.table.load(std::memory_order_acquire), path, hash)) {
    return entry->lookup;
  }
  // Searched without the shard's lock; a thread that searched the same
  // path meanwhile found the same answer, and the first one stays.
  Lookup found = Search(path);
  std::lock_guard lock(shard.mutex);
  const Entry* entry = Probe(shard.table.load(std::memory_order_relaxed), path, hash);
  if (entry == nullptr) entry = Add(shard, path, hash, std::move(found));
  // Entries never move: the answer stays where it is.
  return entry->lookup;
}

void SiteFiles::FindEach(std::span<const TextView> paths, std::span<const Lookup*> found) {
  // Each lookup waits on memory twice, for its slot and for its entry;
  // fetched a few paths ahead, both are there when it comes to them.
  static constexpr std::size_t kSlotsAhead = 8, kEntriesAhead = 4;
  std::size_t hashes[kSlotsAhead];
  auto slotOf = [&](std::size_t hash) -> const Slot* {
    const Table* table = ShardOf(hash).table.load(std::memory_order_acquire);
    return table != nullptr ? &table->slots[hash & table->mask] : nullptr;
  };
  for (std::size_t i = 0; i < paths.size() && i < kSlotsAhead; ++i) {
    hashes[i] = Hash(paths[i]);
    if (const Slot* slot = slotOf(hashes[i])) __builtin_prefetch(slot);
  }
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const std::size_t hash = hashes[i % kSlotsAhead];
    if (i + kEntriesAhead < paths.size()) {
      if (const Slot* slot = slotOf(hashes[(i + kEntriesAhead) % kSlotsAhead])) {
        if (const Entry* entry = slot->entry.load(std::memory_order_acquire)) {
          __builtin_prefetch(entry);
        }
      }
    }
    if (i + kSlotsAhead < paths.size()) {
      const std::size_t ahead = Hash(paths[i + kSlotsAhead]);
      hashes[i % kSlotsAhead] = ahead;
      if (const Slot* slot = slotOf(ahead)) __builtin_prefetch(slot);
    }
    found[i] = &Find(paths[i], hash);
  }
}

SiteFiles::Lookup SiteFiles::Search(TextView path) {
  Lookup result;
  const bool wantFolder = path.empty() || path.back() == u'/';
  if (wantFolder && !path.empty()) path.remove_suffix(1);
  if (path.empty()) {
    result.found = result.isFolder = true;
    return result;
  }
  Text onDisk;  // the levels so far as they are on disk
  bool exact = true;
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = path.find(u'/', start);
    const bool last = slash == TextView::npos;
    const Text name(path.substr(start, last ? TextView::npos : slash - start));
    const Listing& listing = ListingOf(onDisk);
    const bool needFolder = !last || wantFolder;
    const auto& names = needFolder ? listing.folders : listing.files;
    Text actual;
    if (names.count(name)) {
      actual = name;
    } else if (!needFolder && listing.folders.count(name)) {
      // A folder named without its "/": the server answers with a redirect.
      result.found = exact;
      result.isFolder = true;
      actual = name;
      if (exact) return result;
    } else {
      exact = false;
      auto [from, to] = listing.byFoldedName.equal_range(LowerCaseText(name));
      for (auto it = from; it != to; ++it) {
        if ((needFolder ? listing.folders : listing.files).count(it->second)) actual = it->second;
      }
      if (actual.empty()) return result;  // missing under any case
    }
    onDisk += (onDisk.empty() ? Text() : Text(u"/")) + actual;
    if (last) break;
    start = slash + 1;
  }
  if (exact) {
    result.found = true;
    result.isFolder = wantFolder;
  } else {
    result.otherCase = onDisk + (wantFolder ? u"/" : u"");
  }
  return result;
}

}  // namespace hlc
