// The server check's walk over style sheets, and the same walk of the
// question before the trash, on a fuzzed set of small sheets that link one
// another with @import and url(): chains, loops, a sheet linking itself,
// links in comments, links to sheets that are not there, and now and then a
// long chain that loops back to its start.
//
// Each input builds a folder: two pages, index.htm and two.htm, that link
// some sheets, and up to eight sheets s0.css ... in the folder or in sub/.
// Sheet i holds a link to a missing picture gone-i.gif and one to the
// picture p-i.gif, which is there. The input says:
//   byte 0: bits 0-2 the number of sheets less one; bit 3 three threads
//           rather than one; bits 4-7 all set: a chain of 300 sheets in
//           chain/, linked from index.htm, whose last sheet links its
//           first and s0.css;
//   byte 1: which sheets stand in sub/ (bit i for sheet i);
//   then pairs of bytes, one link each: from (a page or a sheet), and to
//   (a sheet, or one that is not there) with the way it is written.
//
// What must hold: the check and FindFileUses end without a fault on a
// thread whose stack is far smaller than a walk that takes a level of the
// call stack for each sheet of the chain would need; and each sheet that
// the pages reach, through links that a browser follows, is read exactly
// once: its missing picture is reported once, from that sheet, and its
// picture is used once, from that sheet; a sheet not reached is not read.
#include <pthread.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "server_check/server_check.h"

namespace hlc::fuzz {
namespace {

namespace fs = std::filesystem;

constexpr int kPages = 2;
// The walking thread's stack. Both walks over the pages and a few nested
// sheets need under 64 KB, built with the sanitizers as the fuzz stage
// builds them; a walk that took a level of the call stack for each sheet
// (about 1.5 KB there) would need more than this for the shortest chain.
constexpr std::size_t kStackBytes = std::size_t{256} << 10;

struct Sheet {
  bool inSub = false;
  bool inChain = false;
  Text path;  // folder-relative
  std::string body;
  Text gone;  // its link to a missing picture, as written
};

struct Site {
  std::vector<Sheet> sheets;  // s0 ... and then the chain's
  std::string pages[kPages];
  // Links that a browser follows: from node to sheet; nodes 0 and 1 are the
  // pages, node 2 + i is sheet i.
  std::vector<std::vector<int>> follows;
  bool reached(int sheet) const { return reachedNodes[kPages + sheet]; }
  std::vector<bool> reachedNodes;
};

std::string Name(int sheet) {
  return "s" + std::to_string(sheet) + ".css";
}

// How `from` (a sheet, or a page when fromSheet is -1) writes a link to
// sheet `to`.
std::string Href(const Site& site, int fromSheet, int to) {
  const bool fromSub = fromSheet >= 0 && site.sheets[fromSheet].inSub;
  const bool toSub = site.sheets[to].inSub;
  const std::string name = Name(to);
  if (fromSub == toSub) return name;
  return toSub ? "sub/" + name : "../" + name;
}

// A link from a sheet; gives whether a browser follows it.
bool AddSheetLink(std::string& css, const std::string& href, unsigned form) {
  switch (form & 7) {
    case 0: css += "@import \"" + href + "\";\n"; return true;
    case 1: css += "@import '" + href + "' screen;\n"; return true;
    case 2: css += "@import url(" + href + ");\n"; return true;
    case 3: css += "div { background: url(\"" + href + "\") }\n"; return true;
    case 4: css += "/* @import \"" + href + "\"; */\n"; return false;
    case 5: css += "@IMPORT\n  \"" + href + "\";\n"; return true;
    case 6: css += "p{x:y}@import \"" + href + "\"\n"; return true;
    default: css += "b { list-style: url( '" + href + "' ) }\n"; return true;
  }
}

bool AddPageLink(std::string& html, const std::string& href, unsigned form) {
  switch (form % 5) {
    case 0: html += "<link rel=\"stylesheet\" href=\"" + href + "\">\n"; return true;
    case 1: html += "<style>\n@import \"" + href + "\";\n</style>\n"; return true;
    case 2: html += "<p style=\"background:url(" + href + ")\">x</p>\n"; return true;
    case 3: html += "<!-- <link rel=\"stylesheet\" href=\"" + href + "\"> -->\n"; return false;
    default: html += "<LINK REL=stylesheet HREF=" + href + ">\n"; return true;
  }
}

Site MakeSite(std::string_view input) {
  Site site;
  const auto byte = [&](std::size_t i) {
    return i < input.size() ? static_cast<unsigned char>(input[i]) : 0u;
  };
  const int count = 1 + (byte(0) & 7);
  const unsigned placement = byte(1);
  for (int i = 0; i < count; ++i) {
    Sheet& s = site.sheets.emplace_back();
    s.inSub = (placement >> i) & 1;
    s.path = TextFromUtf8((s.inSub ? "sub/" : "") + Name(i));
    const std::string up = s.inSub ? "../" : "";
    s.gone = TextFromUtf8(up + "gone-" + std::to_string(i) + ".gif");
    s.body = "/* sheet " + std::to_string(i) + " */\nbody { background: url(" +
             Utf8FromText(s.gone) + ") }\nh1 { background: url('" + up + "p-" +
             std::to_string(i) + ".gif') }\n";
  }
  site.follows.resize(kPages + count);
  for (std::size_t at = 2; at + 1 < input.size(); at += 2) {
    const int from = byte(at) % (kPages + count);
    const unsigned toByte = byte(at + 1);
    const int to = toByte & 7;
    const unsigned form = toByte >> 3;
    if (from < kPages) {
      const std::string href =
          to < count ? Href(site, -1, to) : "none-" + std::to_string(to) + ".css";
      if (AddPageLink(site.pages[from], href, form) && to < count) site.follows[from].push_back(kPages + to);
    } else {
      const int sheet = from - kPages;
      const std::string href =
          to < count ? Href(site, sheet, to) : "none-" + std::to_string(to) + ".css";
      if (AddSheetLink(site.sheets[sheet].body, href, form) && to < count) {
        site.follows[from].push_back(kPages + to);
      }
    }
  }
  // The long chain: chain/c0.css -> c1.css -> ... -> the last, which links
  // c0.css again and s0.css.
  if ((byte(0) & 0xF0) == 0xF0) {
    const int length = 300;
    const int first = static_cast<int>(site.sheets.size());
    for (int c = 0; c < length; ++c) {
      Sheet& s = site.sheets.emplace_back();
      s.inChain = true;
      s.path = TextFromUtf8("chain/c" + std::to_string(c) + ".css");
      s.gone = TextFromUtf8("../gone-c" + std::to_string(c) + ".gif");
      s.body = "@import \"c" + std::to_string((c + 1) % length) + ".css\";\na{b:url(" +
               Utf8FromText(s.gone) + ")}\n";
      site.follows.emplace_back(1, kPages + first + (c + 1) % length);
    }
    site.sheets.back().body += "@import url(../" + Utf8FromText(site.sheets[0].path) + ");\n";
    site.follows.back().push_back(kPages + 0);
    site.pages[0] += "<link rel=stylesheet href=\"chain/c0.css\">\n";
    site.follows[0].push_back(kPages + first);
  }
  // What the pages reach.
  site.reachedNodes.assign(site.follows.size(), false);
  std::vector<int> work = {0, 1};
  site.reachedNodes[0] = site.reachedNodes[1] = true;
  while (!work.empty()) {
    const int node = work.back();
    work.pop_back();
    for (int next : site.follows[node]) {
      if (!site.reachedNodes[next]) site.reachedNodes[next] = true, work.push_back(next);
    }
  }
  return site;
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::abort();
  }
}

// A folder of this process's own, removed at its end.
const fs::path& Root() {
  static const fs::path root = [] {
    char pattern[] = "/tmp/hlc-fuzz-sheets-XXXXXX";
    if (!::mkdtemp(pattern)) {
      std::perror("mkdtemp");
      std::abort();
    }
    std::atexit([] {
      std::error_code ignored;
      fs::remove_all(Root(), ignored);
    });
    return fs::path(pattern);
  }();
  return root;
}

struct Walks {
  Text folder;
  unsigned threads = 1;
  std::vector<Text> files;  // the pictures p-0.gif ...
  std::vector<ServerWarning> warnings;
  std::vector<FileUse> uses;
};

void* RunWalks(void* data) {
  auto* w = static_cast<Walks*>(data);
  const std::vector<Text> pages = {u"index.htm", u"two.htm"};
  w->warnings = CheckForServer(w->folder, pages, w->threads);
  w->uses = FindFileUses(w->folder, pages, w->files, w->threads);
  return nullptr;
}

// Runs both walks on a thread with a stack of kStackBytes.
void RunOnSmallStack(Walks& walks) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kStackBytes);
  pthread_t thread;
  if (pthread_create(&thread, &attributes, &RunWalks, &walks) != 0) {
    std::perror("pthread_create");
    std::abort();
  }
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
}

std::string Describe(const Site& site) {
  std::string out;
  for (int p = 0; p < kPages; ++p) out += "page " + std::to_string(p) + ":\n" + site.pages[p];
  int chain = 0;
  for (std::size_t i = 0; i < site.sheets.size(); ++i) {
    if (site.sheets[i].inChain) {
      ++chain;
      continue;
    }
    out += Printable(site.sheets[i].path) + (site.reached(static_cast<int>(i)) ? " (reached)" : "") +
           ":\n" + site.sheets[i].body;
  }
  if (chain > 0) out += "and a chain of " + std::to_string(chain) + " in chain/\n";
  return out;
}

}  // namespace
}  // namespace hlc::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace hlc;
  using namespace hlc::fuzz;
  const std::string_view input = AsBytes(data, size);
  const Site site = MakeSite(input);

  const fs::path folder = Root() / "site";
  fs::remove_all(folder);
  WriteFile(folder / "index.htm", "<html><body>\n" + site.pages[0] + "</body></html>\n");
  WriteFile(folder / "two.htm", "<html><body>\n" + site.pages[1] + "</body></html>\n");
  Walks walks;
  for (std::size_t i = 0; i < site.sheets.size(); ++i) {
    WriteFile(folder / Utf8FromText(site.sheets[i].path), site.sheets[i].body);
    if (!site.sheets[i].inChain) {
      const std::string picture = "p-" + std::to_string(i) + ".gif";
      WriteFile(folder / picture, "GIF89a");
      walks.files.push_back(TextFromUtf8(picture));
    }
  }
  walks.folder = TextFromUtf8(folder.string());
  walks.threads = (size > 0 && (data[0] & 8)) ? 3 : 1;
  RunOnSmallStack(walks);

  // Who reported each missing picture and who used each picture, counted
  // once for all sheets: a chain has hundreds.
  std::map<Text, std::vector<Text>> reportedBy;  // missing picture: the files that named it
  std::map<Text, int> warningsOf;                // file: its warnings
  for (const ServerWarning& w : walks.warnings) {
    ++warningsOf[w.page];
    if (w.kind == WarningKind::kMissingOnServer) reportedBy[w.target].push_back(w.page);
  }
  std::map<Text, std::vector<Text>> usedBy;  // picture: the files that used it
  for (const FileUse& use : walks.uses) usedBy[use.file].push_back(use.page);

  const std::string detail = Describe(site);
  for (std::size_t i = 0; i < site.sheets.size(); ++i) {
    const Sheet& sheet = site.sheets[i];
    const std::vector<Text> once = {sheet.path};
    const std::vector<Text> expected = site.reached(static_cast<int>(i)) ? once : std::vector<Text>();
    const std::vector<Text>& reported = reportedBy[sheet.gone];
    FUZZ_REQUIRE(reported == expected, Printable(sheet.gone) + " reported from " +
                                           Printable(reported) + "\n" + detail);
    if (expected.empty()) {
      FUZZ_REQUIRE(warningsOf[sheet.path] == 0, Printable(sheet.path) + " was read\n" + detail);
    }
    if (sheet.inChain) continue;
    const std::vector<Text>& used = usedBy[walks.files[i]];
    FUZZ_REQUIRE(used == expected, Printable(walks.files[i]) + " used from " + Printable(used) +
                                       "\n" + detail);
  }
  return 0;
}
