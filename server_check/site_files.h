// The checked folder's files as a web server finds them: every level of a
// path by its exact name, also where the disk ignores letter case. Each
// folder is listed once and kept.
//
// Threads: Find may be called from many threads at once. The answers are
// kept in shards; a shard's table is read without a lock, for nearly every
// lookup is one made before, and only an answer to add takes the shard's
// lock. A folder is listed by the first thread that needs it, while the
// others read the listings made already.
#pragma once

#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <shared_mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/text.h"

namespace hlc {

class SiteFiles {
 public:
  explicit SiteFiles(Text folder);
  ~SiteFiles();
  SiteFiles(const SiteFiles&) = delete;
  SiteFiles& operator=(const SiteFiles&) = delete;

  struct Lookup {
    bool found = false;
    /// When not found: the path as it is on disk where only letter case
    /// differs ("img/logo.gif" for "img/Logo.GIF").
    std::optional<Text> otherCase;
    bool isFolder = false;
  };

  /// `path`: folder-relative, "/" between levels, a folder ending in "/";
  /// empty for the folder itself. The answer stays as long as this, and
  /// does not change.
  const Lookup& Find(TextView path);

  /// Find for each of `paths`, into `found`: quicker than one at a time, as
  /// the table's lines for the paths ahead are fetched meanwhile.
  void FindEach(std::span<const TextView> paths, std::span<const Lookup*> found);

  /// The path of `path` on disk, in the system's spelling.
  Text SystemPath(TextView path) const;

 private:
  struct Listing {
    std::unordered_set<Text> files, folders;
    std::unordered_multimap<Text, Text> byFoldedName;  // folded -> name
  };
  const Listing& ListingOf(const Text& folderPath);

  Lookup Search(TextView path);

  Text folder_;
  struct ListingSlot {
    std::once_flag listed;
    Listing listing;
  };
  std::shared_mutex listingsMutex_;  // for the map; a slot never moves
  std::map<Text, ListingSlot> listings_;
  // Pages name the same files again and again. An answer is kept with its
  // path's text right behind it, and a slot of the table holds the hash and
  // the entry's place: a hit reads the slot and then the entry, and nothing
  // in between.
  struct Entry {
    Lookup lookup;
    std::size_t length;
    TextView path() const { return {reinterpret_cast<const char16_t*>(this + 1), length}; }
  };
  // A slot is written once, its hash before its entry; a reader that sees
  // the entry sees its hash.
  struct Slot {
    std::atomic<std::size_t> hash{0};
    std::atomic<const Entry*> entry{nullptr};
  };
  struct Table {
    explicit Table(std::size_t size) : mask(size - 1), slots(new Slot[size]) {}
    std::size_t mask;  // open addressing, a power of two, at most half full
    std::unique_ptr<Slot[]> slots;
  };
  struct alignas(64) Shard {
    std::atomic<const Table*> table{nullptr};
    alignas(64) std::mutex mutex;  // for adding
    std::size_t count = 0;
    // The table in use last; those outgrown stay until the end, as a
    // reader may still be looking at one.
    std::vector<std::unique_ptr<Table>> tables;
  };
  static constexpr std::size_t kShards = 64;
  static const Entry* Probe(const Table* table, TextView path, std::size_t hash);
  static const Entry* Add(Shard& shard, TextView path, std::size_t hash, Lookup lookup);
  static std::size_t Hash(TextView path);
  Shard& ShardOf(std::size_t hash) { return shards_[(hash >> 40) % kShards]; }
  const Lookup& Find(TextView path, std::size_t hash);
  std::array<Shard, kShards> shards_;
};

}  // namespace hlc
