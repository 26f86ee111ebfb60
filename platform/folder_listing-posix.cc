// Folder listings on POSIX: readdir, the Windows wildcard rules, and ICU's
// collation for the user's locale. Names beginning with "." are the hidden
// files here.
#include <dirent.h>
#include <sys/stat.h>

#include <unicode/ucol.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "platform/error.h"
#include "platform/folder_listing.h"
#include "platform/posix_names.h"
#include "platform/wildcard.h"

namespace hlc {
namespace {

enum class EntryKind { kFile, kFolder, kOther };

struct FolderEntry {
  Text name;
  EntryKind kind;
};

std::vector<FolderEntry> ReadFolder(const Text& folder) {
  auto native = posix::NativePath(folder);
  if (!native) throw IoError(EINVAL);
  std::string base = native->empty() ? std::string(".") : *native;
  struct DirCloser {
    void operator()(DIR* d) const { closedir(d); }
  };
  std::unique_ptr<DIR, DirCloser> dir(opendir(base.c_str()));
  if (!dir) throw IoError(errno);
  if (base.back() != '/') base += '/';

  std::vector<FolderEntry> entries;
  while (dirent* entry = readdir(dir.get())) {
    if (entry->d_name[0] == '.') continue;  // hidden, and "." and ".."
    // The listing tells most entries' type itself; links (and file systems
    // that tell nothing) need a look at the entry.
    EntryKind kind = EntryKind::kOther;
    if (entry->d_type == DT_DIR) {
      kind = EntryKind::kFolder;
    } else if (entry->d_type == DT_REG) {
      kind = EntryKind::kFile;
    } else if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
      std::string full = base + entry->d_name;
      struct stat info;
      if (stat(full.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) kind = EntryKind::kFolder;
        else if (S_ISREG(info.st_mode)) kind = EntryKind::kFile;
      } else if (lstat(full.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        kind = EntryKind::kFile;  // a link that points nowhere is listed, as Windows lists it
      }
    }
    entries.push_back({posix::TextFromNative(entry->d_name), kind});
  }
  return entries;
}

std::vector<TextView> SplitMask(TextView mask) {
  std::vector<TextView> patterns;
  for (;;) {
    std::size_t semicolon = mask.find(u';');
    patterns.push_back(mask.substr(0, semicolon));
    if (semicolon == TextView::npos) return patterns;
    mask.remove_prefix(semicolon + 1);
  }
}

UCollator* ListingCollator() {
  static UCollator* collator = [] {
    UErrorCode status = U_ZERO_ERROR;
    UCollator* c = ucol_open("", &status);  // the user's locale
    if (U_FAILURE(status)) return static_cast<UCollator*>(nullptr);
    ucol_setStrength(c, UCOL_SECONDARY);  // letter case does not count
    return c;
  }();
  return collator;
}

}  // namespace

void SortNamesForListing(std::vector<Text>& names) {
  UCollator* collator = ListingCollator();
  std::stable_sort(names.begin(), names.end(), [collator](const Text& a, const Text& b) {
    if (collator) {
      UCollationResult order = ucol_strcoll(
          collator, reinterpret_cast<const UChar*>(a.data()), static_cast<int32_t>(a.size()),
          reinterpret_cast<const UChar*>(b.data()), static_cast<int32_t>(b.size()));
      if (order != UCOL_EQUAL) return order == UCOL_LESS;
    }
    return a < b;  // names equal but for case: a fixed order
  });
}

namespace {

std::vector<Text> FilesMatching(const std::vector<FolderEntry>& entries, const Text& mask) {
  std::vector<Text> names;
  for (TextView pattern : SplitMask(mask)) {
    if (pattern.empty()) continue;
    for (const FolderEntry& entry : entries) {
      if (entry.kind == EntryKind::kFile && MatchesWildcard(pattern, entry.name)) {
        names.push_back(entry.name);
      }
    }
  }
  SortNamesForListing(names);
  return names;
}

}  // namespace

std::vector<Text> ListFolderFiles(const Text& folder, const Text& mask) {
  return FilesMatching(ReadFolder(folder), mask);
}

std::vector<std::vector<Text>> ListFolderFiles(const Text& folder,
                                               const std::vector<Text>& masks) {
  const std::vector<FolderEntry> entries = ReadFolder(folder);
  std::vector<std::vector<Text>> lists;
  for (const Text& mask : masks) lists.push_back(FilesMatching(entries, mask));
  return lists;
}

std::vector<Text> ListSubFolders(const Text& folder) {
  std::vector<Text> names;
  for (FolderEntry& entry : ReadFolder(folder)) {
    if (entry.kind == EntryKind::kFolder) names.push_back(std::move(entry.name));
  }
  SortNamesForListing(names);
  return names;
}

}  // namespace hlc
