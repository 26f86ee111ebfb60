#include "server_check/site_files.h"

#include <algorithm>
#include <atomic>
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
    const Text* path = nullptr;  // the key of the answer in its shard
    const Lookup* lookup = nullptr;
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

SiteFiles::~SiteFiles() = default;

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
  std::lock_guard lock(listingsMutex_);
  auto [it, added] = listings_.try_emplace(folderPath);
  if (!added) return it->second;
  Listing& listing = it->second;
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
  return listing;
}

const SiteFiles::Lookup& SiteFiles::Find(TextView path) {
  const std::size_t hash = PathHash{}(path);
  RecentLookups::Slot& recent = Recent().SlotFor(hash);
  if (recent.lookup != nullptr && recent.hash == hash && *recent.path == path) {
    return *recent.lookup;
  }
  // The shard from the high bits: the table inside uses the low ones.
  Shard& shard = shards_[(hash >> 40) % kShards];
  std::unique_lock lock(shard.mutex);
  auto it = shard.lookups.find(path);
  if (it == shard.lookups.end()) {
    // Searched without the shard's lock; a thread that searched the same
    // path meanwhile found the same answer, and the first one stays.
    lock.unlock();
    Lookup found = Search(path);
    lock.lock();
    it = shard.lookups.emplace(Text(path), std::move(found)).first;
  }
  // Entries never move: the thread may keep pointing at them.
  recent = {hash, &it->first, &it->second};
  return it->second;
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
