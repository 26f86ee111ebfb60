/*
 * Makes entries that are hidden or cannot be opened, using nothing but names and symbolic links.
 */
#include "test_support/special_files.h"

#include <stdexcept>

namespace hlc::testing {

void HideFile(const std::filesystem::path& path) {
  if (path.filename().string().rfind('.', 0) != 0) {
    throw std::invalid_argument("a hidden file's name starts with a dot: " + path.string());
  }
}

bool HasShortAlias(const std::filesystem::path&) { return false; }

UnopenableFile::UnopenableFile(const std::filesystem::path& path) {
  std::filesystem::remove(path);
  // The target is the entry's own name, relative to its folder, so opening it follows the link in
  // circles and fails, even for root.
  std::filesystem::create_symlink(path.filename(), path);
}

UnopenableFile::~UnopenableFile() = default;

}  // namespace hlc::testing
