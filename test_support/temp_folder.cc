#include "test_support/temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <stdexcept>

#include "platform/file_system.h"

namespace hlc::testing {
namespace {

std::filesystem::path FromUtf8(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

}  // namespace

TempFolder::TempFolder() {
  std::random_device seed;
  std::mt19937_64 random(seed());
  auto base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate = base / ("hlc-test-" + std::to_string(random()));
    if (std::filesystem::create_directory(candidate)) {
      // The program sees the folder as the system spells the current
      // directory, so resolve links (/tmp may be one) once here.
      path_ = std::filesystem::canonical(candidate);
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder");
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  // Tests may leave folders without permissions behind; give them back first.
  for (auto it = std::filesystem::recursive_directory_iterator(
           path_, std::filesystem::directory_options::skip_permission_denied,
           ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
  }
  std::filesystem::remove_all(path_, ignored);
}

Text TempFolder::text() const {
  auto u8 = path_.u8string();
  return ToSystemSeparators(
      TextFromUtf8(std::string_view(reinterpret_cast<const char*>(u8.data()), u8.size())));
}

Text TempFolder::Join(std::string_view relative) const {
  return text() + PathSeparator() + ToSystemSeparators(TextFromUtf8(relative));
}

void TempFolder::Write(std::string_view relative, std::string_view bytes) const {
  auto file = path_ / FromUtf8(relative);
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write test file");
}

void TempFolder::MakeFolder(std::string_view relative) const {
  std::filesystem::create_directories(path_ / FromUtf8(relative));
}

CurrentDirectoryGuard::CurrentDirectoryGuard()
    : saved_(std::filesystem::current_path()) {}

CurrentDirectoryGuard::~CurrentDirectoryGuard() {
  // Staying behind would run every later test of the process in a folder
  // that its own test removes.
  std::error_code error;
  std::filesystem::current_path(saved_, error);
  if (error) {
    ADD_FAILURE() << "cannot return to the current directory " << saved_ << ": "
                  << error.message();
  }
}

}  // namespace hlc::testing
