// The file lists on the system's directory search: its entries, their
// hidden and system attributes and their short 8.3 aliases, and the user
// locale's case-insensitive order. Names are matched with the wildcard
// rules of wildcard.h against the long name and the alias, as Windows'
// own search does; Wine's search does not follow those rules ("*.htm?"
// misses "a.htm"), and the lists must be the same wherever they are read.
#include "platform/folder_listing.h"

#include <windows.h>

#include <algorithm>

#include "platform/wide_text.h"
#include "platform/wildcard.h"
#include "platform/windows_error.h"

namespace hlc {
namespace {

constexpr DWORD kLeftOut = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

struct FolderEntry {
  Text name;
  Text shortName;  // empty when the name is its own 8.3 form
  DWORD attributes;
};

// Every entry of `folder` ("" is the current directory), "." and ".." left
// out. Fails with IoError when the folder cannot be read.
std::vector<FolderEntry> ReadFolder(const Text& folder) {
  if (folder.find(u'\0') != Text::npos) {
    throw WindowsError(FailedCall::kIo, ERROR_INVALID_NAME);
  }
  Text query = folder;
  if (!query.empty() && query.back() != u'\\' && query.back() != u'/') {
    query += u'\\';
  }
  query += u'*';
  std::vector<FolderEntry> entries;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(WideChars(query), &found);
  if (search == INVALID_HANDLE_VALUE) {
    DWORD code = GetLastError();
    // An empty folder at a drive root has no "." to find.
    if (code == ERROR_FILE_NOT_FOUND) return entries;
    throw WindowsError(FailedCall::kIo, code);
  }
  do {
    Text name = TextFromWide(found.cFileName);
    if (name == u"." || name == u"..") continue;
    entries.push_back({std::move(name), TextFromWide(found.cAlternateFileName),
                       found.dwFileAttributes});
  } while (FindNextFileW(search, &found));
  DWORD code = GetLastError();
  FindClose(search);
  if (code != ERROR_NO_MORE_FILES) throw WindowsError(FailedCall::kIo, code);
  return entries;
}

bool Matches(TextView pattern, const FolderEntry& entry) {
  return MatchesWildcard(pattern, entry.name) ||
         (!entry.shortName.empty() && MatchesWildcard(pattern, entry.shortName));
}

}  // namespace

namespace {

// The files that `mask` takes, of the hidden ones when `hidden` is true and
// else of the others.
std::vector<Text> FilesMatching(const std::vector<FolderEntry>& entries, const Text& mask,
                                bool hidden = false) {
  std::vector<Text> names;
  TextView rest = mask;
  for (;;) {
    std::size_t semicolon = rest.find(u';');
    TextView pattern = rest.substr(0, semicolon);
    if (!pattern.empty()) {
      for (const FolderEntry& entry : entries) {
        if ((entry.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
        if (((entry.attributes & kLeftOut) != 0) != hidden) continue;
        if (Matches(pattern, entry)) names.push_back(entry.name);
      }
    }
    if (semicolon == TextView::npos) break;
    rest.remove_prefix(semicolon + 1);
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
    if ((entry.attributes & kLeftOut) != 0) continue;
    if ((entry.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      names.folders.push_back(std::move(entry.name));
    } else if (Matches(u"*", entry)) {
      names.files.push_back(std::move(entry.name));
    }
  }
  return names;
}

FolderContents ListFolderContents(const Text& folder, const std::vector<Text>& masks) {
  const std::vector<FolderEntry> entries = ReadFolder(folder);
  FolderContents contents;
  for (const Text& mask : masks) {
    contents.files.push_back(FilesMatching(entries, mask));
    contents.hiddenFiles.push_back(FilesMatching(entries, mask, /*hidden=*/true));
  }
  for (const FolderEntry& entry : entries) {
    if ((entry.attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      if ((entry.attributes & (FILE_ATTRIBUTE_REPARSE_POINT | kLeftOut)) ==
          FILE_ATTRIBUTE_REPARSE_POINT) {
        contents.linkedFiles.push_back(entry.name);
      }
      continue;
    }
    if ((entry.attributes & kLeftOut) != 0) {
      contents.hiddenFolderNames.push_back(entry.name);
    } else {
      contents.folders.push_back(entry.name);
    }
  }
  SortNamesForListing(contents.linkedFiles);
  SortNamesForListing(contents.folders);
  SortNamesForListing(contents.hiddenFolderNames);
  return contents;
}

Text ResolvedPath(const Text& entry) {
  HANDLE handle = CreateFileW(WideChars(entry), 0,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return {};
  Text path(MAX_PATH, u'\0');
  DWORD length = 0;
  for (;;) {
    length = GetFinalPathNameByHandleW(handle, WideChars(path), static_cast<DWORD>(path.size()),
                                       FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length < path.size()) break;
    path.resize(length);  // the size needed, NUL included
  }
  CloseHandle(handle);
  if (length == 0) return {};
  path.resize(length);
  // "\\?\C:\site" and "\\?\UNC\server\share" as they are usually written.
  if (path.starts_with(u"\\\\?\\UNC\\")) {
    path.replace(0, 8, u"\\\\");
  } else if (path.starts_with(u"\\\\?\\")) {
    path.erase(0, 4);
  }
  return path;
}

std::vector<Text> ListSubFolders(const Text& folder) {
  std::vector<Text> names;
  for (FolderEntry& entry : ReadFolder(folder)) {
    if ((entry.attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) continue;
    if ((entry.attributes & kLeftOut) != 0) continue;
    names.push_back(std::move(entry.name));
  }
  SortNamesForListing(names);
  return names;
}

void SortNamesForListing(std::vector<Text>& names) {
  std::stable_sort(names.begin(), names.end(), [](const Text& a, const Text& b) {
    int order = CompareStringEx(LOCALE_NAME_USER_DEFAULT, NORM_IGNORECASE,
                                WideChars(a), static_cast<int>(a.size()),
                                WideChars(b), static_cast<int>(b.size()),
                                nullptr, nullptr, 0);
    if (order != CSTR_EQUAL && order != 0) return order == CSTR_LESS_THAN;
    return a < b;  // names equal but for case: a fixed order
  });
}

}  // namespace hlc
