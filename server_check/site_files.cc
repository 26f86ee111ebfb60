#include "server_check/site_files.h"

#include <system_error>
#include <vector>

#include "platform/error.h"
#include "platform/file_system.h"
#include "platform/folder_listing.h"

namespace hlc {

SiteFiles::SiteFiles(Text folder) : folder_(std::move(folder)) {}

SiteFiles::~SiteFiles() {
  if (ahead_.joinable()) ahead_.join();
}

void SiteFiles::ListAhead() {
  if (ahead_.joinable()) return;
  try {
    ahead_ = std::thread([this] {
      try {
        ListingOf(TextView()).ByFoldedName();
      } catch (const std::exception&) {
        // Out of memory: the first lookup that needs them tries again.
      }
    });
  } catch (const std::system_error&) {
    // No thread to spare: the first lookup lists the folder.
  }
}

Text SiteFiles::SystemPath(TextView path) const {
  Text out = folder_;
  if (!path.empty()) out += PathSeparator() + ToSystemSeparators(path);
  return out;
}

const SiteFiles::Listing& SiteFiles::ListingOf(TextView folderPath) {
  const std::size_t hash = PathTable<ListingSlot>::Hash(folderPath);
  ListingSlot* slot = listings_.Find(folderPath, hash);
  if (slot == nullptr) slot = &listings_.Add(folderPath, hash);
  // Listed outside the table's lock: the other folders stay readable.
  std::call_once(slot->listed, [&] {
    Listing& listing = slot->listing;
    FolderNames names;
    try {
      names = ListFolderNames(SystemPath(folderPath));
    } catch (const PlatformError&) {
      // A folder that cannot be read serves nothing.
    }
    for (Text& name : names.files) listing.files.insert(std::move(name));
    for (Text& name : names.folders) listing.folders.insert(std::move(name));
  });
  return slot->listing;
}

const std::unordered_multimap<Text, const Text*>& SiteFiles::Listing::ByFoldedName() const {
  std::call_once(folded_, [this] {
    for (const auto* names : {&files, &folders}) {
      for (const Text& name : *names) byFoldedName_.emplace(LowerCaseText(name), &name);
    }
  });
  return byFoldedName_;
}

const SiteFiles::Lookup& SiteFiles::Find(TextView path) {
  return Find(path, PathTable<Lookup>::Hash(path));
}

const SiteFiles::Lookup& SiteFiles::Find(TextView path, std::size_t hash) {
  if (const Lookup* known = answers_.Find(path, hash)) return *known;
  // Searched without a lock; a thread that searched the same path meanwhile
  // found the same answer, and the first one stays.
  return answers_.Add(path, hash, Search(path));
}

void SiteFiles::FindEach(std::span<const TextView> paths, std::span<const Lookup*> found) {
  // Each lookup waits on memory twice, for its slot and for its entry;
  // fetched a few paths ahead, both are there when it comes to them.
  static constexpr std::size_t kSlotsAhead = 8, kEntriesAhead = 4;
  std::size_t hashes[kSlotsAhead];
  for (std::size_t i = 0; i < paths.size() && i < kSlotsAhead; ++i) {
    hashes[i] = PathTable<Lookup>::Hash(paths[i]);
    answers_.PrefetchSlot(hashes[i]);
  }
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const std::size_t hash = hashes[i % kSlotsAhead];
    if (i + kEntriesAhead < paths.size()) {
      answers_.PrefetchEntry(hashes[(i + kEntriesAhead) % kSlotsAhead]);
    }
    if (i + kSlotsAhead < paths.size()) {
      const std::size_t ahead = PathTable<Lookup>::Hash(paths[i + kSlotsAhead]);
      hashes[i % kSlotsAhead] = ahead;
      answers_.PrefetchSlot(ahead);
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
      // Of several spellings on disk, the last in code unit order, whatever
      // order the folder lists them in.
      auto [from, to] = listing.ByFoldedName().equal_range(LowerCaseText(name));
      for (auto it = from; it != to; ++it) {
        if ((needFolder ? listing.folders : listing.files).count(*it->second) &&
            (actual.empty() || actual < *it->second)) {
          actual = *it->second;
        }
      }
      if (actual.empty()) return result;  // missing under any case
    }
    onDisk += (onDisk.empty() ? Text() : Text(u"/")) + actual;
    if (last) break;
    start = slash + 1;
  }
  if (exact) {
    // Listed among the files, a link that leads nowhere serves nothing.
    result.brokenLink = wantFolder ? BrokenLink::kNone : BrokenLinkAt(SystemPath(onDisk));
    result.found = result.brokenLink == BrokenLink::kNone;
    result.isFolder = wantFolder;
  } else {
    result.otherCase = std::make_unique<const Text>(onDisk + (wantFolder ? u"/" : u""));
  }
  return result;
}

}  // namespace hlc
