// Folder listings on POSIX: readdir, the Windows wildcard rules, and ICU's
// collation for the user's locale. Names beginning with "." are the hidden
// files here.
#include <dirent.h>
#include <langinfo.h>
#include <locale.h>
#include <sys/stat.h>

#include <unicode/ucol.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/error.h"
#include "platform/file_system.h"
#include "platform/folder_listing.h"
#include "platform/posix_names.h"
#include "platform/wildcard.h"

namespace hlc {
namespace {

enum class EntryKind { kFile, kFolder, kHiddenFile, kHiddenFolder, kOther };

struct FolderEntry {
  Text name;
  EntryKind kind;
  bool link = false;  // the entry itself is a symbolic link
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
    const bool hidden = entry->d_name[0] == '.';
    if (hidden && (entry->d_name[1] == '\0' ||
                   (entry->d_name[1] == '.' && entry->d_name[2] == '\0'))) {
      continue;  // "." and ".."
    }
    // Of the hidden entries, only the folders and the plain files are kept.
    if (hidden && entry->d_type != DT_DIR && entry->d_type != DT_REG &&
        entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN) {
      continue;
    }
    // The listing tells most entries' type itself; links (and file systems
    // that tell nothing) need a look at the entry.
    EntryKind kind = EntryKind::kOther;
    bool link = entry->d_type == DT_LNK;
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
        if (!link && kind == EntryKind::kFile && lstat(full.c_str(), &info) == 0) {
          link = S_ISLNK(info.st_mode);
        }
      } else if (lstat(full.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        kind = EntryKind::kFile;  // a link that points nowhere is listed, as Windows lists it
        link = true;
      }
    }
    if (hidden) {
      if (kind == EntryKind::kOther) continue;
      kind = kind == EntryKind::kFolder ? EntryKind::kHiddenFolder : EntryKind::kHiddenFile;
    }
    entries.push_back({posix::TextFromNative(entry->d_name), kind, link});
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

// The ICU locale of the collation that the environment asks for (LC_ALL,
// LC_COLLATE, then LANG, resolved as setlocale resolves them, so a locale
// that is not installed counts as C). "ja_JP.UTF-8" gives "ja_JP"; C and
// POSIX give the root order, "": ICU's own choice there ("en_US_POSIX")
// would order by code points, capitals first.
std::string ResolveCollationLocale() {
  locale_t resolved = newlocale(LC_COLLATE_MASK, "", static_cast<locale_t>(0));
  if (resolved == static_cast<locale_t>(0)) return "";
  std::string name = nl_langinfo_l(NL_LOCALE_NAME(LC_COLLATE), resolved);
  freelocale(resolved);
  name = name.substr(0, name.find_first_of(".@"));
  return name == "C" || name == "POSIX" ? "" : name;
}

// ResolveCollationLocale, done again only when the variables that choose
// the locale change: loading a locale maps and unmaps its files, which
// stalls every thread of the process, and a site's walk lists hundreds of
// folders at once.
std::string CollationLocale() {
  using Variables = std::array<std::optional<std::string>, 3>;
  auto value = [](const char* name) {
    const char* v = std::getenv(name);
    return v ? std::optional<std::string>(v) : std::nullopt;
  };
  const Variables now{value("LC_ALL"), value("LC_COLLATE"), value("LANG")};
  static std::mutex mutex;
  static std::optional<Variables> resolvedFor;
  static std::string resolved;
  std::lock_guard<std::mutex> lock(mutex);
  if (resolvedFor != now) {
    resolved = ResolveCollationLocale();
    resolvedFor = now;
  }
  return resolved;
}

struct CollatorClose {
  void operator()(UCollator* collator) const { ucol_close(collator); }
};

// The collator for the environment's locale, opened again only when the
// locale changes, at the strength where letter case does not count and
// accents do. Null when ICU cannot open one: names then sort by code units.
class ListingCollator {
 public:
  UCollator* For(const std::string& locale) {
    if (!collator_ || locale != locale_) {
      UErrorCode status = U_ZERO_ERROR;
      collator_.reset(ucol_open(locale.c_str(), &status));
      if (U_FAILURE(status)) collator_.reset();
      if (collator_) ucol_setStrength(collator_.get(), UCOL_SECONDARY);
      locale_ = locale;
    }
    return collator_.get();
  }

 private:
  std::string locale_;
  std::unique_ptr<UCollator, CollatorClose> collator_;
};

}  // namespace

void SortNamesForListing(std::vector<Text>& names) {
  // A collator of each thread's own: the folders of a site are listed on
  // several threads at once.
  thread_local ListingCollator collators;
  UCollator* collator = collators.For(CollationLocale());
  auto collate = [collator](TextView a, TextView b) {
    return ucol_strcoll(collator, reinterpret_cast<const UChar*>(a.data()),
                        static_cast<int32_t>(a.size()), reinterpret_cast<const UChar*>(b.data()),
                        static_cast<int32_t>(b.size()));
  };
  auto holdsBackslashByte = [](const Text& name) {
    return name.find(posix::kBackslashByte) != Text::npos;
  };
  std::stable_sort(names.begin(), names.end(), [&](const Text& a, const Text& b) {
    if (collator) {
      // A "\" byte of a name sorts where a "\" does.
      UCollationResult order = holdsBackslashByte(a) || holdsBackslashByte(b)
                                   ? collate(ShownName(a), ShownName(b))
                                   : collate(a, b);
      if (order != UCOL_EQUAL) return order == UCOL_LESS;
    }
    return a < b;  // names equal but for case: a fixed order
  });
}

namespace {

std::vector<Text> FilesMatching(const std::vector<FolderEntry>& entries, const Text& mask,
                                EntryKind kind = EntryKind::kFile) {
  std::vector<Text> names;
  for (TextView pattern : SplitMask(mask)) {
    if (pattern.empty()) continue;
    for (const FolderEntry& entry : entries) {
      if (entry.kind == kind && MatchesWildcard(pattern, entry.name)) {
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

FolderNames ListFolderNames(const Text& folder) {
  FolderNames names;
  for (FolderEntry& entry : ReadFolder(folder)) {
    if (entry.kind == EntryKind::kFile) names.files.push_back(std::move(entry.name));
    if (entry.kind == EntryKind::kFolder) names.folders.push_back(std::move(entry.name));
  }
  return names;
}

FolderContents ListFolderContents(const Text& folder, const std::vector<Text>& masks) {
  std::vector<FolderEntry> entries = ReadFolder(folder);
  FolderContents contents;
  for (const Text& mask : masks) {
    contents.files.push_back(FilesMatching(entries, mask));
    contents.hiddenFiles.push_back(FilesMatching(entries, mask, EntryKind::kHiddenFile));
  }
  for (FolderEntry& entry : entries) {
    if (entry.kind == EntryKind::kFile && entry.link) contents.linkedFiles.push_back(entry.name);
    if (entry.kind == EntryKind::kFolder) contents.folders.push_back(std::move(entry.name));
    if (entry.kind == EntryKind::kHiddenFolder) {
      contents.hiddenFolderNames.push_back(std::move(entry.name));
    }
  }
  SortNamesForListing(contents.linkedFiles);
  SortNamesForListing(contents.folders);
  SortNamesForListing(contents.hiddenFolderNames);
  return contents;
}

Text ResolvedPath(const Text& path) {
  auto native = posix::NativePath(path);
  if (!native) return {};
  struct Freer {
    void operator()(char* p) const { free(p); }
  };
  std::unique_ptr<char, Freer> resolved(realpath(native->empty() ? "." : native->c_str(), nullptr));
  if (!resolved) return {};
  return posix::TextFromNative(resolved.get());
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
