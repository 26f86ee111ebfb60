// The file lists on the system's own directory search: its wildcard
// matching (short 8.3 names included), its hidden and system attributes, and
// the user locale's case-insensitive order.
#include "platform/folder_listing.h"

#include <windows.h>

#include <algorithm>

#include "platform/wide_text.h"
#include "platform/windows_error.h"

namespace hlc {
namespace {

constexpr DWORD kLeftOut = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

Text JoinedPattern(const Text& folder, TextView pattern) {
  Text joined = folder;
  if (!joined.empty() && joined.back() != u'\\' && joined.back() != u'/') {
    joined += u'\\';
  }
  joined += pattern;
  return joined;
}

// The folder itself must be there and readable: a failure to list it is the
// list's error, while a pattern that finds nothing only adds nothing.
void CheckFolder(const Text& folder) {
  DWORD attributes = GetFileAttributesW(WideChars(folder));
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    throw LastWindowsError(FailedCall::kIo);
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    throw WindowsError(FailedCall::kIo, ERROR_DIRECTORY);
  }
}

// Calls `take` for every entry the system finds for `pattern` in `folder`.
template <typename Take>
void Search(const Text& folder, TextView pattern, Take take) {
  Text query = JoinedPattern(folder, pattern);
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(WideChars(query), &found);
  if (search == INVALID_HANDLE_VALUE) {
    DWORD code = GetLastError();
    // Nothing matches, or the pattern is no name the system can search
    // for (a "|", a "sub\" that is not there): nothing to add.
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_NO_MORE_FILES ||
        code == ERROR_PATH_NOT_FOUND || code == ERROR_INVALID_NAME ||
        code == ERROR_DIRECTORY) {
      return;
    }
    throw WindowsError(FailedCall::kIo, code);
  }
  do {
    take(found);
  } while (FindNextFileW(search, &found));
  DWORD code = GetLastError();
  FindClose(search);
  if (code != ERROR_NO_MORE_FILES) throw WindowsError(FailedCall::kIo, code);
}

}  // namespace

std::vector<Text> ListFolderFiles(const Text& folder, const Text& mask) {
  if (folder.find(u'\0') != Text::npos) {
    throw WindowsError(FailedCall::kIo, ERROR_INVALID_NAME);
  }
  CheckFolder(folder);
  std::vector<Text> names;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = mask.find(u';', start);
    TextView pattern = TextView(mask).substr(
        start, end == Text::npos ? Text::npos : end - start);
    // An empty pattern matches nothing; one with a NUL would be cut short
    // by the system, so it is no pattern either.
    if (!pattern.empty() && pattern.find(u'\0') == TextView::npos) {
      Search(folder, pattern, [&](const WIN32_FIND_DATAW& entry) {
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return;
        if ((entry.dwFileAttributes & kLeftOut) != 0) return;
        names.push_back(TextFromWide(entry.cFileName));
      });
    }
    if (end == Text::npos) break;
    start = end + 1;
  }
  SortNamesForListing(names);
  return names;
}

std::vector<Text> ListSubFolders(const Text& folder) {
  if (folder.find(u'\0') != Text::npos) {
    throw WindowsError(FailedCall::kIo, ERROR_INVALID_NAME);
  }
  CheckFolder(folder);
  std::vector<Text> names;
  Search(folder, u"*", [&](const WIN32_FIND_DATAW& entry) {
    if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return;
    if ((entry.dwFileAttributes & kLeftOut) != 0) return;
    Text name = TextFromWide(entry.cFileName);
    if (name == u"." || name == u"..") return;
    names.push_back(std::move(name));
  });
  SortNamesForListing(names);
  return names;
}

void SortNamesForListing(std::vector<Text>& names) {
  auto compare = [](const Text& a, const Text& b, DWORD flags) {
    return CompareStringEx(LOCALE_NAME_USER_DEFAULT, flags, WideChars(a),
                           static_cast<int>(a.size()), WideChars(b),
                           static_cast<int>(b.size()), nullptr, nullptr, 0);
  };
  std::stable_sort(names.begin(), names.end(),
                   [&](const Text& a, const Text& b) {
                     int order = compare(a, b, NORM_IGNORECASE);
                     if (order != CSTR_EQUAL) return order == CSTR_LESS_THAN;
                     // Names equal but for case (or equal to the locale) in
                     // one fixed order: by code unit.
                     return a < b;
                   });
}

}  // namespace hlc
