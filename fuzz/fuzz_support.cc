/*
 * Builds texts from fuzz bytes, sets up a small site on disk and reports failures. The site is
 * made on the first call to Get and shared by all later inputs; pages under test are then written
 * into it. Trouble in making the folder or writing a file aborts, so no target runs against an
 * incomplete site.
 */
#include "fuzz/fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/file_system.h"

namespace hlc::fuzz {
namespace {

constexpr char16_t kExtraUnits[] = {
    u'\u3042', u'\u753B', u'\u00E9', u'\u00C9', u'\u0130', u'\u0131', u'\u00DF', u'\u1E9E',
    u'\uFF0E', u'\uFF0F', u'\uFFFD', u'\u30FB', u'\uFEFF', u'\u2028', u'\uF8F0', u'\u0085',
    char16_t{0xD800}, char16_t{0xDBFF}, char16_t{0xDC80}, char16_t{0xDCE9}, char16_t{0xDCFF},
    char16_t{0xDFFF},
};

void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::abort();
  }
}

// An atexit handler takes no arguments, so the path reaches RemoveSite through this variable.
std::string g_removeAtExit;

void RemoveSite() {
  // With an error code a failed removal does not throw while the process is exiting.
  std::error_code ignored;
  std::filesystem::remove_all(g_removeAtExit, ignored);
}

}  // namespace

Text TextFromFuzzBytes(std::string_view bytes) {
  Text out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    auto b = static_cast<unsigned char>(c);
    // One unit per byte. The 22 extra units repeat: 0x80 picks the first, 0x95 the last, and 0x96
    // the first again.
    out.push_back(b < 0x80 ? char16_t{b} : kExtraUnits[(b - 0x80) % std::size(kExtraUnits)]);
  }
  return out;
}

const FuzzSite& FuzzSite::Get() {
  static const FuzzSite site;
  return site;
}

FuzzSite::FuzzSite() {
  char pattern[] = "/tmp/hlc-fuzz-XXXXXX";
  if (!::mkdtemp(pattern)) {
    std::perror("mkdtemp");
    std::abort();
  }
  // Resolves symbolic links, so the folder's spelling is the real path even where /tmp is a link.
  root_ = std::filesystem::canonical(pattern).string();
  g_removeAtExit = root_;
  std::atexit(RemoveSite);

  // Two levels above the site, so that a few "../" stay inside the fixture.
  const std::filesystem::path top = std::filesystem::path(root_) / "top";
  const std::filesystem::path site = top / "site";
  for (const char* name :
       {"a.gif", "b.htm", "index.html", "c.mwx", "d.mw", "big.jpeg", "page.shtml", "x.EXE",
        "run.exe", "p q.gif", "100%.gif", "it's.gif", "q\"x.gif", "\xE7\x94\xBB\xE5\x83\x8F.gif",
        "caf\xE9.gif", "readme", "sub/e.gif", "w#eb/docs/a.gif", "$x/sub/a.gif"}) {
    WriteFile(site / name, "x");
  }
  std::filesystem::create_directories(site / "dir");
  std::filesystem::create_directories(site / "img.bak");
  WriteFile(top / "up.gif", "x");
  WriteFile(site / "site.css", "body{}&a.gif#&&sub/e.gif#x&..\\up.gif#&img/gone.gif#&tail");
  WriteFile(site / "sub/f.css", "x&e.gif#&../a.gif#&");
  WriteFile(site / "empty.css", "");
  WriteFile(top / "common/c.css", "&../site/a.gif#&");
  // A style sheet in UTF-16, read by its byte-order mark.
  WriteFile(site / "u16.css", std::string("\xFF\xFE" "a\0.\0g\0i\0f\0#\0&\0", 16));

  auto text = [](const std::filesystem::path& p) { return TextFromUtf8(p.string()); };
  folder_ = text(site);
  targetFolders_ = {folder_, text(site / "w#eb/docs"), text(site / "$x/sub"), u"/"};
}

// Writing the same name again replaces the earlier content.
Text FuzzSite::WritePage(std::string_view name, std::string_view bytes) const {
  WriteFile(std::filesystem::path(root_) / "top/site" / name, bytes);
  return folder_ + PathSeparator() + TextFromUtf8(name);
}

std::string Printable(TextView text) {
  std::string out = "\"";
  for (char16_t c : text) {
    if (c >= 0x20 && c < 0x7F && c != u'"' && c != u'\\') {
      out.push_back(static_cast<char>(c));
    } else {
      // Six characters and the terminator fit, as a code unit never needs more than four hex
      // digits.
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(c));
      out += escape;
    }
  }
  return out + "\"";
}

std::string Printable(const std::vector<Text>& texts) {
  std::string out = "[";
  for (std::size_t i = 0; i < texts.size(); ++i) out += (i ? ", " : "") + Printable(texts[i]);
  return out + "]";
}

void PropertyFailed(const char* what, const char* file, int line, const std::string& detail) {
  std::fprintf(stderr, "\n%s:%d: property does not hold: %s\n%s\n", file, line, what,
               detail.c_str());
  std::abort();
}

}  // namespace hlc::fuzz
