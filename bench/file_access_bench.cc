// The platform layer's file calls that the link check makes, one after the
// other on one thread, on a folder of many files: the folder's listing, the
// file test of every listed name, of names that are not there, and reading
// every page. Under Wine the same calls show what the system costs apart
// from the program's own work. Prints figures; not a test.
//
//   file_access_bench FOLDER [--missing N]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/folder_listing.h"
#include "platform/text.h"

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void Print(const char* what, std::size_t count, double seconds) {
  std::printf("%-44s %7zu in %7.3f s, %9.1f us each\n", what, count, seconds,
              count > 0 ? seconds / static_cast<double>(count) * 1e6 : 0.0);
}

bool IsPage(const hlc::Text& name) {
  const std::size_t dot = name.rfind(u'.');
  if (dot == hlc::Text::npos) return false;
  const hlc::Text extension = name.substr(dot);
  return extension == u".htm" || extension == u".html";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: file_access_bench FOLDER [--missing N]\n");
    return 2;
  }
  int missingCount = 2000;
  for (int i = 2; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--missing") == 0) missingCount = std::atoi(argv[i + 1]);
  }
  const hlc::Text folder = hlc::AbsolutePath(hlc::TextFromUtf8(argv[1]));
  const hlc::Text prefix = folder + hlc::PathSeparator();

  auto start = Clock::now();
  const hlc::FolderNames names = hlc::ListFolderNames(folder);
  Print("folder listing (entries)", names.files.size() + names.folders.size(), SecondsSince(start));

  start = Clock::now();
  const std::size_t listed = hlc::ListFolderFiles(folder, u"*.*").size();
  Print("file list under \"*.*\", sorted (files)", listed, SecondsSince(start));

  start = Clock::now();
  std::size_t present = 0;
  for (const hlc::Text& name : names.files) present += hlc::FileIsPresent(prefix + name) ? 1 : 0;
  Print("file test, names that are there", names.files.size(), SecondsSince(start));
  if (present != names.files.size()) std::printf("  (%zu not found)\n", names.files.size() - present);

  start = Clock::now();
  std::size_t absent = 0;
  for (int i = 0; i < missingCount; ++i) {
    absent += hlc::FileIsPresent(prefix + u"not-there-" + hlc::TextFromUtf8(std::to_string(i)) +
                                 u".html")
                  ? 0
                  : 1;
  }
  Print("file test, names that are not there", absent, SecondsSince(start));

  start = Clock::now();
  std::size_t pages = 0;
  std::size_t bytes = 0;
  for (const hlc::Text& name : names.files) {
    if (!IsPage(name)) continue;
    bytes += hlc::ReadWholeFile(prefix + name).size();
    ++pages;
  }
  Print("reading a whole page", pages, SecondsSince(start));
  std::printf("%zu bytes read\n", bytes);
  return 0;
}
