// What the readings of a site's pages link to, the site check's own: the
// paths linked, for the unreferenced files and the unlinked pages, and what
// is kept of each page's links as it is read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/text.h"
#include "server_check/server_check.h"

namespace hlc {

// The keys of paths linked: their letter-case-folded text's hash. Filled
// from every reading thread.
class LinkedPaths {
 public:
  static std::uint64_t Key(TextView path) {
    // Nearly every path is ASCII, whose letters fold without the system's
    // case tables; the key is the same either way.
    Text folded(path);
    for (char16_t& c : folded) {
      if (c >= 0x80) return std::hash<Text>{}(LowerCaseText(path));
      if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + (u'a' - u'A'));
    }
    return std::hash<Text>{}(folded);
  }

  void Add(std::uint64_t key) {
    Shard& shard = shards_[(key >> 40) % kShards];
    std::lock_guard lock(shard.mutex);
    shard.keys.insert(key);
  }
  void AddMany(const std::vector<std::uint64_t>& keys) {
    for (std::uint64_t key : keys) Add(key);
  }
  bool Has(TextView path) const {
    const std::uint64_t key = Key(path);
    const Shard& shard = shards_[(key >> 40) % kShards];
    return shard.keys.count(key) != 0;  // read once every reading has ended
  }
  void Clear() {
    for (Shard& shard : shards_) std::unordered_set<std::uint64_t>().swap(shard.keys);
  }

 private:
  static constexpr std::size_t kShards = 64;
  struct alignas(64) Shard {
    std::mutex mutex;
    std::unordered_set<std::uint64_t> keys;
  };
  std::array<Shard, kShards> shards_;
};

// The keys a link to `path` uses: the path, and for a folder its index pages.
void AddKeys(TextView path, bool isFolder, TextView own, std::vector<std::uint64_t>& keys);

// What is kept of a page's links as it is read, for the lines of the
// targets the link check finds missing in it.
struct WrittenLinks : PageReadingHook::Reading {
  std::vector<std::pair<std::uint64_t, int>> links;  // the hash of the text as written, the line
  // The root-absolute links that the link check reads and the server does
  // not find in the site: the target as a path under the top, and the line.
  std::vector<std::pair<Text, int>> rootedMissing;
  // The links that leave the site, as written, with their lines.
  std::vector<std::pair<Text, int>> leaving;
};

inline std::uint64_t WrittenKey(TextView value) { return std::hash<TextView>{}(value); }

// "/img/a.gif", but not "//host/a.gif".
inline bool IsRooted(TextView target) { return target.starts_with(u"/") && !target.starts_with(u"//"); }

}  // namespace hlc
