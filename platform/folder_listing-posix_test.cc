// The listing order follows the collation that the environment names for
// LC_COLLATE: letter case does not count, accents do, and names that the
// collation takes as equal keep a fixed order.
#include <locale.h>
#include <stdlib.h>

#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "platform/folder_listing.h"

namespace hlc {
namespace {

// Sets the locale variables for one scope and puts back what was there.
class LocaleEnvironment {
 public:
  LocaleEnvironment(const char* all, const char* collate, const char* lang) {
    for (std::size_t i = 0; i < kNames.size(); ++i) {
      const char* old = getenv(kNames[i]);
      if (old) saved_[i] = old;
      const char* value = i == 0 ? all : i == 1 ? collate : lang;
      if (value) setenv(kNames[i], value, 1);
      else unsetenv(kNames[i]);
    }
  }
  ~LocaleEnvironment() {
    for (std::size_t i = 0; i < kNames.size(); ++i) {
      if (saved_[i]) setenv(kNames[i], saved_[i]->c_str(), 1);
      else unsetenv(kNames[i]);
    }
  }

 private:
  static constexpr std::array<const char*, 3> kNames = {"LC_ALL", "LC_COLLATE", "LANG"};
  std::array<std::optional<std::string>, 3> saved_;
};

bool Installed(const char* locale) {
  locale_t found = newlocale(LC_ALL_MASK, locale, static_cast<locale_t>(0));
  if (found == static_cast<locale_t>(0)) return false;
  freelocale(found);
  return true;
}

std::vector<Text> Utf8Names(std::initializer_list<const char*> names) {
  std::vector<Text> texts;
  for (const char* name : names) texts.push_back(TextFromUtf8(name));
  return texts;
}

// Kana and kanji, full-width and half-width forms, accents, letter case,
// digits, "-" and "_", in no order.
const std::vector<Text> kNames = Utf8Names(
    {"b.gif", "B.gif", "一.gif", "a.gif", "á.gif", "ア.gif", "é.gif", "e.gif", "E.gif",
     "10.gif", "9.gif", "-a.gif", "_a.gif", "a-b.gif", "亜.gif", "a_b.gif", "ａ.gif",
     "ｱ.gif", "あ.gif", "い.gif", "Z.gif", "ab.gif", "Ab.gif", "漢.gif", "が.gif", "か.gif"});

// The root order: Latin before kana before kanji, kanji by code point.
const std::vector<Text> kRootOrder = Utf8Names(
    {"_a.gif", "-a.gif", "10.gif", "9.gif", "a_b.gif", "a-b.gif", "a.gif", "ａ.gif", "á.gif",
     "Ab.gif", "ab.gif", "B.gif", "b.gif", "E.gif", "e.gif", "é.gif", "Z.gif", "あ.gif",
     "ア.gif", "ｱ.gif", "い.gif", "か.gif", "が.gif", "一.gif", "亜.gif", "漢.gif"});

// Japanese: the same, but kanji in the order of JIS X 0208, where 亜 comes
// first.
const std::vector<Text> kJapaneseOrder = Utf8Names(
    {"_a.gif", "-a.gif", "10.gif", "9.gif", "a_b.gif", "a-b.gif", "a.gif", "ａ.gif", "á.gif",
     "Ab.gif", "ab.gif", "B.gif", "b.gif", "E.gif", "e.gif", "é.gif", "Z.gif", "あ.gif",
     "ア.gif", "ｱ.gif", "い.gif", "か.gif", "が.gif", "亜.gif", "一.gif", "漢.gif"});

TEST(SortNamesForListingTestPosix, FollowsTheCollationLocaleOfTheEnvironment) {
  struct Case {
    const char* all;
    const char* collate;
    const char* lang;
    const std::vector<Text>& expected;
  } cases[] = {
      {"ja_JP.UTF-8", nullptr, nullptr, kJapaneseOrder},
      {"en_US.UTF-8", nullptr, nullptr, kRootOrder},
      // C sorts as the root does, not by code points: "a" before "B".
      {"C.UTF-8", nullptr, nullptr, kRootOrder},
      {nullptr, nullptr, "C", kRootOrder},
      // LC_COLLATE over LANG, LC_ALL over both.
      {nullptr, "ja_JP.UTF-8", "en_US.UTF-8", kJapaneseOrder},
      {"en_US.UTF-8", "ja_JP.UTF-8", "ja_JP.UTF-8", kRootOrder},
  };
  for (const Case& c : cases) {
    const std::string row = std::string("LC_ALL=") + (c.all ? c.all : "") +
                            " LC_COLLATE=" + (c.collate ? c.collate : "") +
                            " LANG=" + (c.lang ? c.lang : "");
    for (const char* locale : {c.all, c.collate, c.lang}) {
      if (locale) {
        ASSERT_TRUE(Installed(locale))
            << "the locale " << locale << " is not installed (scripts/test generates it)";
      }
    }
    LocaleEnvironment environment(c.all, c.collate, c.lang);
    std::vector<Text> names = kNames;
    SortNamesForListing(names);
    EXPECT_EQ(names, c.expected) << row;
  }
}

}  // namespace
}  // namespace hlc
