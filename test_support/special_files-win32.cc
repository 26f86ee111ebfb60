/*
 * Hides files, holds them shut and looks up their short names through the Win32 API. Any call that
 * fails on the way throws a std::system_error with the system's error code.
 */
#include "test_support/special_files.h"

#include <windows.h>

#include <string>
#include <system_error>

namespace hlc::testing {
namespace {

// Reads GetLastError, so it must come directly after the failed call, before another one can
// replace the code.
[[noreturn]] void Fail(const char* what, const std::filesystem::path& path) {
  throw std::system_error(static_cast<int>(GetLastError()), std::system_category(),
                          std::string(what) + " " + path.string());
}

}  // namespace

void HideFile(const std::filesystem::path& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  // The hidden bit is added to the attributes already there, as SetFileAttributesW replaces the
  // whole set.
  if (attributes == INVALID_FILE_ATTRIBUTES ||
      !SetFileAttributesW(path.c_str(), attributes | FILE_ATTRIBUTE_HIDDEN)) {
    Fail("cannot hide", path);
  }
}

bool HasShortAlias(const std::filesystem::path& path) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(path.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) Fail("cannot find", path);
  FindClose(search);
  return found.cAlternateFileName[0] != L'\0';
}

// CREATE_ALWAYS empties a file that is already there, so its old content is lost.
UnopenableFile::UnopenableFile(const std::filesystem::path& path) {
  // No sharing at all: every other open fails with a sharing violation,
  // while the attribute query and the folder search still see the file.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) Fail("cannot hold", path);
  handle_ = reinterpret_cast<std::intptr_t>(file);
}

// Closing the handle ends the exclusive hold; the empty file stays and can be opened again.
UnopenableFile::~UnopenableFile() { CloseHandle(reinterpret_cast<HANDLE>(handle_)); }

}  // namespace hlc::testing
