// The checked folder's files as a web server finds them: every level of a
// path by its exact name, also where the disk ignores letter case. Each
// folder is listed once and kept.
//
// Threads: Find may be called from many threads at once. The answers and
// the listings are kept in tables read without a lock, for nearly every
// lookup is one made before. A folder is listed by the first thread that
// needs it, while the others read the listings made already.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "platform/file_system.h"
#include "platform/text.h"
#include "server_check/path_table.h"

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
    /// differs ("img/logo.gif" for "img/Logo.GIF"). Null for nearly every
    /// path, and a site's every path has its answer kept: no room for a
    /// text in each.
    std::unique_ptr<const Text> otherCase;
    bool isFolder = false;
    /// When not found: listed, but a symbolic link that leads nowhere.
    BrokenLink brokenLink = BrokenLink::kNone;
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

  /// Lists the folder itself and folds its names on a thread of its own,
  /// from now on: in a large folder that takes a while, and every thread's
  /// first lookup would wait for it. For a caller with other work to do
  /// first.
  void ListAhead();

 private:
  struct Listing {
    std::unordered_set<Text> files, folders;
    // Folded name -> name in `files` or `folders`, made when a name is
    // first not found as it is: folding a large folder's every name takes
    // a while.
    const std::unordered_multimap<Text, const Text*>& ByFoldedName() const;

   private:
    mutable std::once_flag folded_;
    mutable std::unordered_multimap<Text, const Text*> byFoldedName_;
  };
  struct ListingSlot {
    std::once_flag listed;
    Listing listing;
  };
  const Listing& ListingOf(TextView folderPath);

  Lookup Search(TextView path);
  const Lookup& Find(TextView path, std::size_t hash);

  Text folder_;
  PathTable<ListingSlot> listings_;
  // Pages name the same files again and again.
  PathTable<Lookup> answers_;
  std::thread ahead_;
};

}  // namespace hlc
