// Writes a site kept as a tree of folders, for the whole-site benchmark:
//
//   make_site_tree FOLDER PAGES FOLDERS [PAGE_BYTES]
//
// FOLDERS section folders in two levels (sec00/part0/ ...), PAGES pages
// shared out among them and the top, pictures in img/NN/ folders that hold
// no page, a style sheet in css/, and links of every kind a hand-made site
// has between them: within the folder, down, up with "../", from the top
// with "/", with fragments, to missing targets, and pictures that no page
// links. The same arguments always write the same bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kImageFolders = 20;
constexpr int kImagesPerFolder = 50;
constexpr int kLinkedImages = 45;  // of each folder; the rest no page links
constexpr int kPartsPerSection = 10;

// splitmix64: the same numbers on every system.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }

 private:
  std::uint64_t state_;
};

std::string Padded(int n, int width) {
  std::string s = std::to_string(n);
  return std::string(s.size() < static_cast<std::size_t>(width) ? width - s.size() : 0, '0') + s;
}

// The folder of section folder `f` under the top, "/" at its end.
std::string FolderPath(int f) {
  return "sec" + Padded(f / kPartsPerSection, 2) + "/part" + std::to_string(f % kPartsPerSection) +
         "/";
}

void Write(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  if (!out) {
    std::fprintf(stderr, "make_site_tree: cannot write %s\n", path.string().c_str());
    std::exit(2);
  }
}

const char* const kWords[] = {"今日", "は", "友達", "と", "公園", "へ", "行きました", "。",
                              "the",  "garden", "was", "full", "of", "flowers", "and", "birds"};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: make_site_tree FOLDER PAGES FOLDERS [PAGE_BYTES]\n");
    return 2;
  }
  const fs::path top = argv[1];
  const int pages = std::atoi(argv[2]);
  const int folders = std::atoi(argv[3]);
  const int pageBytes = argc > 4 ? std::atoi(argv[4]) : 6000;
  if (pages < 1 || folders < 1 || pageBytes < 100) {
    std::fprintf(stderr, "make_site_tree: PAGES and FOLDERS must be positive\n");
    return 2;
  }
  // Page i lives in folder i % (folders + 1); folder `folders` is the top.
  auto pageFolder = [&](int i) { return i % (folders + 1); };
  auto pageName = [&](int i) { return "p" + Padded(i, 5) + ".html"; };
  auto pagePath = [&](int i) {
    const int f = pageFolder(i);
    return (f == folders ? std::string() : FolderPath(f)) + pageName(i);
  };
  const std::string gif(43, 'G');
  for (int d = 0; d < kImageFolders; ++d) {
    for (int n = 0; n < kImagesPerFolder; ++n) {
      Write(top / ("img/" + Padded(d, 2) + "/" + Padded(n, 3) + ".gif"), gif);
    }
  }
  Write(top / "css/site.css",
        "body { background: url(../img/00/000.gif) }\nh1 { background: url(/img/00/001.gif) }\n");

  for (int i = 0; i < pages; ++i) {
    Random random(static_cast<std::uint64_t>(i) * 7919 + 17);
    const int f = pageFolder(i);
    const bool atTop = f == folders;
    // "../../" from a section folder to the top.
    const std::string up = atTop ? "" : "../../";
    auto image = [&] {
      return Padded(random.Below(kImageFolders), 2) + "/" + Padded(random.Below(kLinkedImages), 3) +
             ".gif";
    };
    auto otherPage = [&] { return random.Below(pages); };
    std::string page =
        "<html><head><meta charset=\"UTF-8\"><title>page " + std::to_string(i) +
        "</title>\n<link rel=\"stylesheet\" href=\"" + up + "css/site.css\">\n</head><body>\n"
        "<a name=\"sec1\"></a><a name=\"sec2\"></a>\n";
    for (int l = 0; l < 20; ++l) {
      const int roll = random.Below(100);
      std::string link;
      if (roll < 25) {
        link = "<img src=\"" + up + "img/" + image() + "\">";
      } else if (roll < 40) {
        link = "<img src=\"/img/" + image() + "\">";
      } else if (roll < 60) {
        // A page of the same folder.
        int j = otherPage();
        j -= j % (folders + 1);
        j += f;
        if (j >= pages) j = f;
        link = "<a href=\"" + pageName(j) + "\">same</a>";
      } else if (roll < 80) {
        const int j = otherPage();
        link = "<a href=\"" + up + pagePath(j) + (roll < 70 ? "" : "#sec2") + "\">there</a>";
      } else if (roll < 88) {
        link = "<a href=\"/" + pagePath(otherPage()) + "\">from the top</a>";
      } else if (roll < 92) {
        link = "<a href=\"" + up + "index.html\">top</a>";
      } else if (roll < 95) {
        link = "<img src=\"" + up + "img/" + Padded(random.Below(kImageFolders), 2) + "/gone" +
               std::to_string(random.Below(10)) + ".gif\">";
      } else if (roll < 97) {
        link = "<a href=\"" + up + pagePath(otherPage()) + "#nowhere\">gone anchor</a>";
      } else {
        link = "<a href=\"http://example.org/" + std::to_string(random.Below(50)) + "\">out</a>";
      }
      page += "<p>" + link + "\n";
    }
    while (page.size() < static_cast<std::size_t>(pageBytes)) {
      page += "<p>";
      for (int w = 0; w < 12; ++w) page += kWords[random.Below(16)];
      page += "</p>\n";
    }
    page += "</body></html>\n";
    Write(top / pagePath(i), page);
  }
  Write(top / "index.html", "<html><body><a href=\"" + pagePath(0) + "\">first</a></body></html>\n");
  std::printf("%d pages in %d folders under %s\n", pages + 1, folders + 1 + kImageFolders + 2,
              top.string().c_str());
  return 0;
}
