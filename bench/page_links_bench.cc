// page_links_bench: the CPU time of ReadPageLinks per page over the pages of a
// folder (the bench site of make_bench_site), read as page loading gives them.
// Prints the best and median of several rounds on one thread, and a digest of
// every result, so that two builds can be seen to read the same links.
//
//   page_links_bench FOLDER [--rounds N]

#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/page_text.h"
#include "server_check/page_links.h"

namespace {

namespace fs = std::filesystem;

double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// FNV-1a over everything a reading gives.
struct Digest {
  std::uint64_t h = 14695981039346656037ull;
  void Add(const void* data, std::size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 1099511628211ull;
  }
  void Add(std::u16string_view t) {
    Add(t.data(), t.size() * sizeof(char16_t));
    Add("\x01", 1);
  }
  void Add(int n) { Add(&n, sizeof n); }
  void Add(const hlc::PageLinks& links) {
    for (const hlc::FoundLink& l : links.links) {
      Add(l.line), Add(l.value), Add(l.attribute), Add(l.written);
      Add(static_cast<int>(l.source)), Add(l.readByCheck ? 1 : 0);
    }
    Add(static_cast<int>(links.links.size()));
    for (const hlc::Text& a : links.anchors) Add(a);
    Add(links.base ? *links.base : u"\x02"), Add(links.declaredCharset ? *links.declaredCharset : u"\x02");
    Add(links.charsetLine);
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: page_links_bench FOLDER [--rounds N]\n");
    return 2;
  }
  int rounds = 5;
  for (int i = 2; i + 1 < argc; i += 2) {
    if (std::string_view(argv[i]) == "--rounds") rounds = std::max(1, std::atoi(argv[i + 1]));
  }
  std::vector<std::string> paths;
  for (const auto& entry : fs::recursive_directory_iterator(argv[1])) {
    const std::string ext = entry.path().extension().string();
    if (entry.is_regular_file() && (ext == ".htm" || ext == ".html")) {
      paths.push_back(entry.path().string());
    }
  }
  std::sort(paths.begin(), paths.end());
  std::vector<hlc::Text> pages;
  std::size_t units = 0;
  for (const std::string& path : paths) {
    pages.push_back(hlc::LoadPageText(hlc::TextFromUtf8(path)).text);
    units += pages.back().size();
  }
  if (pages.empty()) {
    std::fprintf(stderr, "page_links_bench: no pages in %s\n", argv[1]);
    return 1;
  }

  // As the server check reads them: one room for the pages of a thread.
  hlc::PageLinksRoom room;
  std::vector<double> seconds;
  std::uint64_t digest = 0;
  std::size_t links = 0;
  for (int round = 0; round < rounds; ++round) {
    Digest d;
    std::size_t found = 0;
    const double start = ThreadSeconds();
    for (const hlc::Text& page : pages) {
      const hlc::PageLinks read = hlc::ReadPageLinks(page, &room);
      found += read.links.size();
      d.Add(read);
    }
    seconds.push_back(ThreadSeconds() - start);
    digest = d.h;
    links = found;
  }
  std::sort(seconds.begin(), seconds.end());
  const double n = static_cast<double>(pages.size());
  auto perPage = [&](double s) { return s * 1e9 / n; };
  auto mbPerSecond = [&](double s) { return static_cast<double>(units) / s / 1e6; };
  std::printf("pages %zu, text %.1f M characters, links %zu, digest %016llx\n", pages.size(),
              static_cast<double>(units) / 1e6, links, static_cast<unsigned long long>(digest));
  std::printf("CPU per page: best %.0f ns, median %.0f ns (%d rounds; digest included)\n",
              perPage(seconds.front()), perPage(seconds[seconds.size() / 2]), rounds);
  std::printf("M characters per CPU second: best %.1f, median %.1f\n", mbPerSecond(seconds.front()),
              mbPerSecond(seconds[seconds.size() / 2]));
  return 0;
}
