#include "server_check/site_files.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <new>
#include <thread>
#include <vector>

#include "platform/error.h"
#include "platform/file_system.h"
#include "platform/folder_listing.h"

namespace hlc {

// The answers a thread was given last, by the hash of their path: most
// links of a page name files that many pages name.
class SiteFiles::RecentLookups {
 public:
  struct Slot {
    std::size_t hash = 0;
    const Entry* entry = nullptr;  // in its shard
  };
  Slot& SlotFor(std::size_t hash) { return slots_[hash & (kSlots - 1)]; }

 private:
  static constexpr std::size_t kSlots = 1024;
  std::vector<Slot> slots_ = std::vector<Slot>(kSlots);
};

namespace {

// Which RecentLookups this thread uses, for which SiteFiles. Plain data:
// the SiteFiles own them, so nothing thread-local is destroyed when a thread
// ends.
struct ThreadRecent {
  std::uint64_t owner = 0;
  void* cache = nullptr;
};
thread_local ThreadRecent threadRecent;

std::atomic<std::uint64_t> lastId{0};

}  // namespace

SiteFiles::SiteFiles(Text folder) : folder_(std::move(folder)), id_(++lastId) {}

SiteFiles::~SiteFiles() {
  for (Shard& shard : shards_) {
    for (Slot& slot : shard.slots) {
      if (slot.entry == nullptr) continue;
      slot.entry->~Entry();
      ::operator delete(slot.entry);
    }
  }
}

const SiteFiles::Entry* SiteFiles::Probe(const Shard& shard, TextView path, std::size_t hash) {
  if (shard.slots.empty()) return nullptr;
  const std::size_t mask = shard.slots.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot& slot = shard.slots[i];
    if (slot.entry == nullptr) return nullptr;
    if (slot.hash == hash && slot.entry->path() == path) return slot.entry;
  }
}

const SiteFiles::Entry* SiteFiles::Add(Shard& shard, TextView path, std::size_t hash,
                                       Lookup lookup) {
  if ((shard.count + 1) * 2 > shard.slots.size()) {
    std::vector<Slot> old = std::move(shard.slots);
    shard.slots.assign(old.empty() ? 16 : old.size() * 2, Slot());
    const std::size_t mask = shard.slots.size() - 1;
    for (const Slot& slot : old) {
      if (slot.entry == nullptr) continue;
      std::size_t i = slot.hash & mask;
      while (shard.slots[i].entry != nullptr) i = (i + 1) & mask;
      shard.slots[i] = slot;
    }
  }
  void* memory = ::operator new(sizeof(Entry) + path.size() * sizeof(char16_t));
  auto* entry = new (memory) Entry{std::move(lookup), path.size()};
  std::copy(path.begin(), path.end(), reinterpret_cast<char16_t*>(entry + 1));
  const std::size_t mask = shard.slots.size() - 1;
  std::size_t i = hash & mask;
  while (shard.slots[i].entry != nullptr) i = (i + 1) & mask;
  shard.slots[i] = {hash, entry};
  ++shard.count;
  return entry;
}

SiteFiles::RecentLookups& SiteFiles::Recent() {
  if (threadRecent.owner != id_) {
    const std::thread::id thread = std::this_thread::get_id();
    std::lock_guard lock(recentMutex_);
    auto it = std::find_if(recent_.begin(), recent_.end(),
                           [&](const auto& entry) { return entry.first == thread; });
    if (it == recent_.end()) {
      recent_.emplace_back(thread, std::make_unique<RecentLookups>());
      it = recent_.end() - 1;
    }
    threadRecent = {id_, it->second.get()};
  }
  return *static_cast<RecentLookups*>(threadRecent.cache);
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

const SiteFiles::Lookup& SiteFiles::Find(TextView path) {
  const std::size_t hash = std::hash<TextView>{}(path);
  RecentLookups::Slot& recent = Recent().SlotFor(hash);
  if (recent.entry != nullptr && recent.hash == hash && recent.entry->path() == path) {
    return recent.entry->lookup;
  }
  // The shard from the high bits: the table inside uses the low ones.
  Shard& shard = shards_[(hash >> 40) % kShards];
  std::unique_lock lock(shard.mutex);
  const Entry* entry = Probe(shard, path, hash);
  if (entry == nullptr) {
    // Searched without the shard's lock; a thread that searched the same
    // path meanwhile found the same answer, and the first one stays.
    lock.unlock();
    Lookup found = Search(path);
    lock.lock();
    entry = Probe(shard, path, hash);
    if (entry == nullptr) entry = Add(shard, path, hash, std::move(found));
  }
  // Entries never move: the thread may keep pointing at them.
  recent = {hash, entry};
  return entry->lookup;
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
