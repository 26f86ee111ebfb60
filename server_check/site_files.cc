#include "server_check/site_files.h"

#include <vector>

#include "platform/error.h"
#include "platform/file_system.h"
#include "platform/folder_listing.h"

namespace hlc {

Text SiteFiles::SystemPath(TextView path) const {
  Text out = folder_;
  if (!path.empty()) out += PathSeparator() + ToSystemSeparators(path);
  return out;
}

const SiteFiles::Listing& SiteFiles::ListingOf(const Text& folderPath) {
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
  if (auto it = lookups_.find(path); it != lookups_.end()) return it->second;
  Lookup found = Search(path);
  return lookups_.emplace(Text(path), std::move(found)).first->second;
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
