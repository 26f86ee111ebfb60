#include "platform/file_system.h"

#include <windows.h>

#include <algorithm>

#include "platform/wide_text.h"
#include "platform/windows_error.h"

namespace hlc {
namespace {

constexpr DWORD kNoAttributes = INVALID_FILE_ATTRIBUTES;

// A NUL would end the name early in every W function, so a path holding
// one can only be an invalid name.
bool HoldsNul(const Text& path) { return path.find(u'\0') != Text::npos; }

// The attributes of what `path` names, a symbolic link (or other name
// surrogate) followed to its target; kNoAttributes with the last error set
// when the query fails, also for a link that points nowhere.
DWORD FollowedAttributes(const Text& path) {
  DWORD attributes = GetFileAttributesW(WideChars(path));
  if (attributes == kNoAttributes ||
      (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    return attributes;
  }
  HANDLE target = CreateFileW(
      WideChars(path), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (target == INVALID_HANDLE_VALUE) return kNoAttributes;
  BY_HANDLE_FILE_INFORMATION information;
  bool known = GetFileInformationByHandle(target, &information) != 0;
  DWORD code = GetLastError();
  CloseHandle(target);
  if (!known) {
    SetLastError(code);
    return kNoAttributes;
  }
  return information.dwFileAttributes;
}

bool IsNotFound(DWORD code) {
  return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ||
         code == ERROR_INVALID_NAME;
}

}  // namespace

char16_t PathSeparator() { return u'\\'; }

Text ToSystemSeparators(TextView path) {
  Text result(path);
  std::replace(result.begin(), result.end(), u'/', u'\\');
  return result;
}

// A Windows name holds no "\", so nothing of a name stands in for one.
Text ShownName(TextView nameOrPath) { return Text(nameOrPath); }

bool FileIsPresent(const Text& path) {
  if (HoldsNul(path)) return false;
  DWORD attributes = FollowedAttributes(path);
  if (attributes != kNoAttributes) {
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  }
  if (IsNotFound(GetLastError())) return false;
  // Some other failure (access denied, sharing violation...): the entry may
  // still be there, and the directory of its folder can tell.
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(WideChars(path), &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  FindClose(search);
  return (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool FolderIsPresent(const Text& path) {
  if (HoldsNul(path)) return false;
  DWORD attributes = FollowedAttributes(path);
  if (attributes != kNoAttributes) {
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  }
  DWORD code = GetLastError();
  // Any other failure (access denied, device not ready...) means something
  // is there.
  return !IsNotFound(code) && code != ERROR_BAD_NETPATH;
}

std::string ReadWholeFile(const Text& path) {
  if (HoldsNul(path)) {
    throw WindowsError(FailedCall::kOpenFile, ERROR_INVALID_NAME, path);
  }
  HANDLE file = CreateFileW(WideChars(path), GENERIC_READ, FILE_SHARE_READ,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    throw LastWindowsError(FailedCall::kOpenFile, path);
  }
  // Read into a buffer of the file's size, and go on past it only if the
  // file grew meanwhile.
  std::string bytes;
  LARGE_INTEGER size;
  std::size_t expected = 0;
  if (GetFileSizeEx(file, &size) && size.QuadPart > 0) {
    expected = static_cast<std::size_t>(size.QuadPart);
  }
  bytes.resize(expected);
  std::size_t used = 0;
  char extra[1 << 16];
  for (;;) {
    bool inPlace = used < bytes.size();
    char* into = inPlace ? bytes.data() + used : extra;
    DWORD wanted = inPlace
        ? static_cast<DWORD>(std::min<std::size_t>(bytes.size() - used, 1 << 24))
        : static_cast<DWORD>(sizeof extra);
    DWORD got = 0;
    if (!ReadFile(file, into, wanted, &got, nullptr)) {
      DWORD code = GetLastError();
      CloseHandle(file);
      throw WindowsError(FailedCall::kOpenFile, code, path);
    }
    if (got == 0) break;
    if (inPlace) {
      used += got;
    } else {
      bytes.append(extra, got);
      used = bytes.size();
    }
  }
  bytes.resize(used);
  CloseHandle(file);
  return bytes;
}

Text AbsolutePath(const Text& path) {
  if (path.empty() || HoldsNul(path)) return path;
  Text result(MAX_PATH, u'\0');
  for (;;) {
    DWORD length = GetFullPathNameW(WideChars(path),
                                    static_cast<DWORD>(result.size()),
                                    WideChars(result), nullptr);
    if (length == 0) return path;
    if (length < result.size()) {
      result.resize(length);
      return result;
    }
    result.resize(length);  // the size needed, NUL included
  }
}

bool SameFileName(TextView a, TextView b) {
  return CompareStringOrdinal(WideChars(a), static_cast<int>(a.size()), WideChars(b),
                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

Text CurrentDirectory() {
  Text result(MAX_PATH, u'\0');
  for (;;) {
    DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(result.size()),
                                        WideChars(result));
    if (length == 0) throw LastWindowsError(FailedCall::kIo);
    if (length < result.size()) {
      result.resize(length);
      return result;
    }
    result.resize(length);
  }
}

void ChangeCurrentDirectory(const Text& path) {
  if (HoldsNul(path)) throw WindowsError(FailedCall::kIo, ERROR_INVALID_NAME);
  if (!SetCurrentDirectoryW(WideChars(path))) {
    throw LastWindowsError(FailedCall::kIo);
  }
}

}  // namespace hlc
