#include "platform/file_system.h"

#include <windows.h>

#include <algorithm>
#include <new>
#include <stdexcept>
#include <string>

#include "platform/error.h"
#include "platform/wide_text.h"
#include "platform/windows_error.h"

namespace hlc {
namespace {

constexpr DWORD kNoAttributes = INVALID_FILE_ATTRIBUTES;

// A NUL would end the name early in every W function, so a path holding
// one can only be an invalid name.
bool HoldsNul(const Text& path) { return path.find(u'\0') != Text::npos; }

constexpr char16_t kNotRegularFile[] =
    u"通常のファイルではありません (デバイス・パイプなど)";

Text TooLargeText() {
  return TextFromUtf8(std::to_string(kMaxReadFileBytes >> 20)) +
         u" MB を超えているため読み込みません";
}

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

// A handle that is closed on every way out.
class FileHandle {
 public:
  explicit FileHandle(HANDLE handle) : handle_(handle) {}
  ~FileHandle() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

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

bool EntryIsPresent(const Text& path) {
  if (HoldsNul(path)) return false;
  // The attributes of a link are its own: no reparse point is followed.
  if (GetFileAttributesW(WideChars(path)) != kNoAttributes) return true;
  const DWORD code = GetLastError();
  return !IsNotFound(code) && code != ERROR_BAD_NETPATH;
}

bool PathNamesAnotherEntry(TextView relative) {
  for (std::size_t end = 0; end <= relative.size(); ++end) {
    const bool levelEnds =
        end == relative.size() || relative[end] == u'\\' || relative[end] == u'/';
    if (levelEnds && end > 0 && (relative[end - 1] == u'.' || relative[end - 1] == u' ')) {
      return true;
    }
  }
  return false;
}

bool IsSymbolicLink(const Text& path) {
  if (HoldsNul(path)) return false;
  const DWORD attributes = GetFileAttributesW(WideChars(path));
  return attributes != kNoAttributes && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

std::string ReadWholeFile(const Text& path) {
  if (HoldsNul(path)) {
    throw WindowsError(FailedCall::kOpenFile, ERROR_INVALID_NAME, path);
  }
  const FileHandle file(CreateFileW(WideChars(path), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) {
    throw LastWindowsError(FailedCall::kOpenFile, path);
  }
  // Only a file on a disk is read: a device ("NUL", "CON", "COM1"), a pipe
  // or a console is not.
  if (GetFileType(file.get()) != FILE_TYPE_DISK) {
    throw FileOpenError(AbsolutePath(path), kNotRegularFile);
  }
  std::string bytes;
  try {
    // Read straight into the result, sized for the file and one byte more,
    // so that its end shows without a read into a second buffer; it grows
    // only if the file grew meanwhile, and never past the limit.
    LARGE_INTEGER size;
    std::size_t expected = 0;
    if (GetFileSizeEx(file.get(), &size) && size.QuadPart > 0) {
      if (static_cast<unsigned long long>(size.QuadPart) > kMaxReadFileBytes) {
        throw FileOpenError(AbsolutePath(path), TooLargeText());
      }
      expected = static_cast<std::size_t>(size.QuadPart);
    }
    bytes.resize(expected + 1);
    std::size_t used = 0;
    for (;;) {
      if (used == bytes.size()) {
        if (used > kMaxReadFileBytes) throw FileOpenError(AbsolutePath(path), TooLargeText());
        bytes.resize(std::min(bytes.size() * 2, kMaxReadFileBytes + 1));
      }
      const DWORD wanted =
          static_cast<DWORD>(std::min<std::size_t>(bytes.size() - used, std::size_t{1} << 24));
      DWORD got = 0;
      if (!ReadFile(file.get(), bytes.data() + used, wanted, &got, nullptr)) {
        throw LastWindowsError(FailedCall::kOpenFile, path);
      }
      if (got == 0) break;
      used += got;
    }
    bytes.resize(used);
  } catch (const std::bad_alloc&) {
    throw FileTooLargeError(AbsolutePath(path));
  } catch (const std::length_error&) {
    throw FileTooLargeError(AbsolutePath(path));
  }
  return bytes;
}

BrokenLink BrokenLinkAt(const Text& path) {
  if (HoldsNul(path)) return BrokenLink::kNone;
  const DWORD own = GetFileAttributesW(WideChars(path));
  if (own == kNoAttributes || (own & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return BrokenLink::kNone;
  if (FollowedAttributes(path) != kNoAttributes) return BrokenLink::kNone;
  const DWORD code = GetLastError();
  if (code == ERROR_CANT_RESOLVE_FILENAME) return BrokenLink::kLoop;
  if (IsNotFound(code)) return BrokenLink::kDangling;
  return BrokenLink::kNone;
}

Text FolderFailureText(const Text& path) {
  if (HoldsNul(path)) return WindowsErrorText(ERROR_INVALID_NAME);
  DWORD attributes = FollowedAttributes(path);
  if (attributes == kNoAttributes) {
    DWORD code = GetLastError();
    if (IsNotFound(code) || code == ERROR_BAD_NETPATH) return u"見つかりません";
    if (code == ERROR_ACCESS_DENIED) return u"アクセスが拒否されました";
    return WindowsErrorText(code);
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return u"フォルダではありません";
  HANDLE folder = CreateFileW(WideChars(path), FILE_LIST_DIRECTORY,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (folder == INVALID_HANDLE_VALUE) {
    DWORD code = GetLastError();
    if (code == ERROR_ACCESS_DENIED) return u"アクセスが拒否されました";
    return WindowsErrorText(code);
  }
  CloseHandle(folder);
  return {};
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
