// What the fuzz targets share: turning fuzz bytes into texts, a small site on
// disk to check links against, and a failed property that stops the run.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text.h"

namespace hlc::fuzz {

/// A text from fuzz bytes: bytes below 0x80 are those characters (so the
/// fuzzer's comparisons find "src=\"" and the like), higher bytes pick from
/// a few code units worth trying: Japanese, letters with case mappings, a
/// full-width dot, lone surrogates, the code page's default character.
Text TextFromFuzzBytes(std::string_view bytes);

/// The bytes as a view.
inline std::string_view AsBytes(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

/// A small site in a temporary folder, made once per process and removed at
/// its end: pages, pictures, ".mw" files, style sheets with "&" pieces, a
/// folder with "#" and one with "$" in its name, names with blanks, "%",
/// Japanese and a byte that is not UTF-8.
class FuzzSite {
 public:
  static const FuzzSite& Get();

  /// The site's folder as the program spells it.
  const Text& folder() const { return folder_; }
  /// Folders to resolve links under: the site, its "#" and "$" folders, and
  /// the root.
  const std::vector<Text>& targetFolders() const { return targetFolders_; }
  /// Writes `bytes` to `name` in the site (a page under test) and gives its
  /// path.
  Text WritePage(std::string_view name, std::string_view bytes) const;

 private:
  FuzzSite();
  std::string root_;
  Text folder_;
  std::vector<Text> targetFolders_;
};

/// `text` in printable form for a failure report.
std::string Printable(TextView text);
std::string Printable(const std::vector<Text>& texts);

/// Reports a property that does not hold and aborts, which libFuzzer records
/// as a finding with the input that caused it.
[[noreturn]] void PropertyFailed(const char* what, const char* file, int line,
                                 const std::string& detail);

}  // namespace hlc::fuzz

#define FUZZ_REQUIRE(condition, detail)                                     \
  do {                                                                      \
    if (!(condition)) {                                                     \
      ::hlc::fuzz::PropertyFailed(#condition, __FILE__, __LINE__, (detail)); \
    }                                                                       \
  } while (false)
