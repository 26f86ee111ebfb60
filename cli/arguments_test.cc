// The values of --search and --mask are texts, whatever bytes a name made of
// them would stand for; the folder is a name.
#include "cli/arguments.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "cli/runner.h"
#include "test_support/temp_folder.h"

namespace hlc::cli {
namespace {

using hlc::testing::CurrentDirectoryGuard;
using hlc::testing::TempFolder;

// The JSON list after `key`, as written.
std::string JsonList(const std::string& json, const std::string& key) {
  const std::size_t at = json.find("\"" + key + "\": [");
  if (at == std::string::npos) return "(no " + key + ")";
  const std::size_t open = json.find('[', at);
  const std::size_t close = std::min(json.find("]\n", open), json.find("],\n", open));
  return json.substr(open, close + 1 - open);
}

// Runs the runner on `arguments` as the system hands them over (UTF-8 bytes
// on POSIX; on Windows the wide command line holds texts, both ways alike).
std::string RunWith(const std::vector<std::string>& arguments) {
  Arguments parsed;
#ifdef _WIN32
  for (const std::string& a : arguments) parsed.texts.push_back(TextFromUtf8(a));
  parsed.names = parsed.texts;
#else
  std::vector<char*> argv{const_cast<char*>("htmllinkcheck-cli")};
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  parsed = ArgumentsOf(static_cast<int>(argv.size()) - 1, argv.data());
#endif
  CurrentDirectoryGuard guard;
  std::ostringstream out, err;
  Main(parsed, out, err);
  return out.str() + err.str();
}

TEST(ArgumentsTest, SearchAndMaskValuesAreTexts) {
  TempFolder temp;
#ifdef _WIN32
  const std::string folder = "site";
#else
  const std::string folder = "site\\1";  // a "\" in a name is that byte
#endif
  temp.Write(folder + "/a.htm", "<meta charset=\"UTF-8\"><p>C:\\site\\img.gif \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E</p>");
  temp.Write(folder + "/b.htm", "<p>a\\b</p>");
  temp.Write(folder + "/x.\xE6\x97\xA5\xE6\x9C\xAC", "x");
  temp.Write(folder + "/y.txt", "y");
  const std::string site = (temp.path() / std::filesystem::u8path(folder)).string();
  const struct {
    const char* option;
    const char* value;
    const char* list;
    const char* expected;
  } cases[] = {
      {"--search", "C:\\", "searchHits", "[\"a.htm\", \"---end---\"]"},
      {"--search", "\\", "searchHits", "[\"a.htm\", \"b.htm\", \"---end---\"]"},
      {"--search", "a\\b", "searchHits", "[\"b.htm\", \"---end---\"]"},
      {"--search", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", "searchHits",
       "[\"a.htm\", \"---end---\"]"},
      {"--search", "\\\xE6\x97\xA5", "searchHits", "[\"---end---\"]"},
      {"--mask", "*.\xE6\x97\xA5\xE6\x9C\xAC", "unreferencedFiles",
       "[\"x.\xE6\x97\xA5\xE6\x9C\xAC\"]"},
      {"--mask", "*.txt;*.\xE6\x97\xA5\xE6\x9C\xAC", "unreferencedFiles",
       "[\"x.\xE6\x97\xA5\xE6\x9C\xAC\", \"y.txt\"]"},
      {"--mask", "*\\*", "unreferencedFiles", "[]"},
  };
  for (const auto& c : cases) {
    const std::string out = RunWith({"--json", c.option, c.value, site});
    EXPECT_EQ(JsonList(out, c.list), c.expected) << c.option << " " << c.value << "\n" << out;
  }
}

}  // namespace
}  // namespace hlc::cli
