// make_bench_site: writes a large site for timing htmllinkcheck-cli. The same
// arguments always give the same bytes: pages of about 20 KB in three character
// codes (UTF-8 with a charset marker, Shift_JIS, plain ASCII), shared style
// sheets with "&" pieces, pictures in subfolders, missing targets, and files
// that no page links.
//
//   make_bench_site FOLDER [--pages N] [--page-bytes B]

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>

#include "bench/bench_site.h"

namespace {

namespace fs = std::filesystem;

int Usage() {
  std::cerr << "usage: make_bench_site FOLDER [--pages N] [--page-bytes B]\n"
               "Writes a sample site of N pages (default 5000) of about B bytes (default 20000)\n"
               "into FOLDER, which must be new or empty.\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  fs::path folder;
  int pages = 5000;
  int page_bytes = 20000;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if ((arg == "--pages" || arg == "--page-bytes") && i + 1 < argc) {
      int value = std::atoi(argv[++i]);
      if (value <= 0) return Usage();
      (arg == "--pages" ? pages : page_bytes) = value;
    } else if (!arg.empty() && arg[0] != '-' && folder.empty()) {
      folder = arg;
    } else {
      return Usage();
    }
  }
  if (folder.empty()) return Usage();
  std::error_code error;
  if (fs::exists(folder, error) && !fs::is_empty(folder, error)) {
    std::cerr << "make_bench_site: " << folder << " is not empty\n";
    return 2;
  }

  std::cout << hlc::bench::WriteBenchSite(folder, pages, page_bytes) << "\n";
  return 0;
}
