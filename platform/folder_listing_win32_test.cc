// The file lists on Windows: attributes, short 8.3 aliases, drive roots, and
// the system's own wildcard search held against the rules of wildcard.h.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <iterator>
#include <set>
#include <span>
#include <string>

#include "platform/error.h"
#include "platform/folder_listing.h"
#include "platform/text.h"
#include "platform/wide_text.h"
#include "platform/wildcard.h"
#include "test_support/temp_folder.h"

namespace hlc {
namespace {

using testing::TempFolder;
using Names = std::vector<Text>;

bool RunsUnderWine() {
  return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

void SetAttributes(const Text& path, DWORD attributes) {
  ASSERT_TRUE(SetFileAttributesW(WideChars(path), attributes)) << Utf8FromText(path);
}

// Whether the volume gave `name` in `folder` an 8.3 alias of its own.
bool HasShortAlias(const TempFolder& folder, const char* name) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(WideChars(folder.Join(name)), &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  FindClose(search);
  return found.cAlternateFileName[0] != L'\0';
}

TEST(FolderListingTestWin32, HiddenSystemAndFoldersAreLeftOut) {
  TempFolder dir;
  for (const char* name : {"plain.htm", "hidden.htm", "system.htm", "readonly.htm",
                           "archive.htm"}) {
    dir.Write(name, "x");
  }
  dir.MakeFolder("folder.htm");
  dir.MakeFolder("Visible");
  dir.MakeFolder("Hidden");
  dir.MakeFolder("System");
  SetAttributes(dir.Join("hidden.htm"), FILE_ATTRIBUTE_HIDDEN);
  SetAttributes(dir.Join("system.htm"), FILE_ATTRIBUTE_SYSTEM);
  SetAttributes(dir.Join("readonly.htm"), FILE_ATTRIBUTE_READONLY);
  SetAttributes(dir.Join("archive.htm"), FILE_ATTRIBUTE_ARCHIVE);
  SetAttributes(dir.Join("Hidden"), FILE_ATTRIBUTE_HIDDEN);
  SetAttributes(dir.Join("System"), FILE_ATTRIBUTE_SYSTEM);

  EXPECT_EQ(ListFolderFiles(dir.text(), u"*.htm"),
            (Names{u"archive.htm", u"plain.htm", u"readonly.htm"}));
  EXPECT_EQ(ListFolderFiles(dir.text(), u"*"),
            (Names{u"archive.htm", u"plain.htm", u"readonly.htm"}));
  EXPECT_EQ(ListSubFolders(dir.text()), (Names{u"folder.htm", u"Visible"}));
  // The folders left out are still given by name, a file never.
  const FolderContents contents = ListFolderContents(dir.text(), {u"*"});
  EXPECT_EQ(contents.folders, (Names{u"folder.htm", u"Visible"}));
  EXPECT_EQ(contents.hiddenFolderNames, (Names{u"Hidden", u"System"}));
  EXPECT_EQ(contents.hiddenFolderNames.size(), 2u);
  SetAttributes(dir.Join("readonly.htm"), FILE_ATTRIBUTE_NORMAL);
}

TEST(FolderListingTestWin32, ShortAliasesMatchToo) {
  TempFolder dir;
  for (const char* name : {"index.htm", "page.html", "old.htm_", "news.shtml",
                           "index.htm.bak", "photo.jpeg"}) {
    dir.Write(name, "x");
  }
  // Every one of these names is matched on its long name; "*.htm" and
  // "*.jpe" also take the names whose alias ends so (PAGE~1.HTM,
  // OLD~1.HTM, PHOTO~1.JPE), where the volume keeps aliases.
  EXPECT_EQ(ListFolderFiles(dir.text(), u"*.htm?"),
            (Names{u"index.htm", u"old.htm_", u"page.html"}));
  const bool aliases = HasShortAlias(dir, "page.html");
  EXPECT_EQ(aliases, HasShortAlias(dir, "photo.jpeg"));
  const Names withAliases{u"index.htm", u"old.htm_", u"page.html"};
  EXPECT_EQ(ListFolderFiles(dir.text(), u"*.htm"), aliases ? withAliases : Names{u"index.htm"});
  EXPECT_EQ(ListFolderFiles(dir.text(), u"*.jpe"),
            aliases ? Names{u"photo.jpeg"} : Names{});
  std::cout << "[          ] 8.3 aliases on this volume: " << (aliases ? "yes" : "no") << "\n";
}

TEST(FolderListingTestWin32, DriveRootsAndErrors) {
  // At a root the folder already ends with its backslash.
  Names atRoot = ListSubFolders(u"C:\\");
  EXPECT_TRUE(std::any_of(atRoot.begin(), atRoot.end(), [](const Text& name) {
    return LowerCaseText(name) == u"windows";
  }));
  EXPECT_NO_THROW(ListFolderFiles(u"C:\\", u"*.*"));

  TempFolder dir;
  dir.Write("a.htm", "x");
  struct Case {
    Text folder;
    DWORD code;
  } cases[] = {
      {dir.Join("missing"), ERROR_PATH_NOT_FOUND},
      {dir.Join("missing\\deeper"), ERROR_PATH_NOT_FOUND},
  };
  for (const Case& c : cases) {
    for (int lists = 0; lists < 2; ++lists) {
      try {
        lists == 0 ? ListFolderFiles(c.folder, u"*.*") : ListSubFolders(c.folder);
        ADD_FAILURE() << "no failure for " << Utf8FromText(c.folder);
      } catch (const PlatformError& e) {
        EXPECT_EQ(e.message(), IoError(static_cast<int>(c.code)).message())
            << Utf8FromText(c.folder);
      }
    }
  }
  // A file is no folder to list.
  EXPECT_THROW(ListFolderFiles(dir.Join("a.htm"), u"*.*"), PlatformError);
}

// The system's own search for one pattern, plain files only.
std::set<Text> SystemSearch(const TempFolder& dir, TextView pattern) {
  std::set<Text> found;
  WIN32_FIND_DATAW entry;
  HANDLE search = FindFirstFileW(WideChars(dir.text() + u"\\" + Text(pattern)), &entry);
  if (search == INVALID_HANDLE_VALUE) return found;
  do {
    if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      found.insert(TextFromWide(entry.cFileName));
    }
  } while (FindNextFileW(search, &entry));
  FindClose(search);
  return found;
}

std::string Joined(const std::set<Text>& names) {
  std::string out;
  for (const Text& name : names) out += (out.empty() ? "" : " ") + Utf8FromText(name);
  return out;
}

// Names that are their own 8.3 form, so the search has no alias to match
// and the comparison is of the two sets of rules alone.
constexpr const char* kNames[] = {"a.htm", "B.HTM", "c.ht", "a.txt", "ab.txt", "abc.txt",
                                  "noext", "a.mw", "a.mwx", "a.b", "a", "ab", "x_1.gif"};

struct Difference {
  const char16_t* pattern;
  const char* onlyBySystem;  // names the system finds and the rules do not
  const char* onlyByRules;   // and the other way round
};

// Where the system's search parts from the rules (names in code-unit
// order). Windows drops trailing blanks from the last part of a path before
// it searches.
const Difference kWindows[] = {
    {u"*.htm ", "B.HTM a.htm", ""},
};
// Wine drops trailing dots as well as blanks ("*." lists every name), and
// its search knows none of the DOS forms: no "?" that matches nothing at a
// dot or at the end, no "." that matches the end of a name.
const Difference kWine[] = {
    {u"*.", "B.HTM a.b a.htm a.mw a.mwx a.txt ab.txt abc.txt c.ht x_1.gif", ""},
    {u"*.htm ", "B.HTM a.htm", ""},
    {u"*.ht?", "", "c.ht"},
    {u"*.htm?", "", "B.HTM a.htm"},
    {u"a?.txt", "", "a.txt"},
    {u"a??.txt", "", "a.txt ab.txt"},
    {u"noext.?", "", "noext"},
    {u"*.txt?", "", "a.txt ab.txt abc.txt"},
    {u"*.???", "", "a a.b a.mw ab c.ht noext"},
    {u"*.?", "", "a ab noext"},
    {u"??", "", "a"},
    {u"a?", "", "a"},
    {u"*?.htm", "", "B.HTM a.htm"},
};

TEST(FolderListingTestWin32, SystemSearchAgainstTheWildcardRules) {
  TempFolder dir;
  for (const char* name : kNames) dir.Write(name, "x");
  for (const char* name : kNames) {
    ASSERT_FALSE(HasShortAlias(dir, name)) << name;
  }
  const TextView patterns[] = {
      u"*.htm", u"*.HTM", u"?.htm", u"*.ht?", u"*.htm?", u"*.mw*", u"a?.txt", u"a??.txt",
      u"*.*",   u"*",     u"*.",    u"a.*",   u"noext.*", u"noext.?", u"*.txt?", u"*.???",
      u"?",     u"??",    u"a*",    u"*t",    u"*.b",    u"x",       u"*.htm ", u"a.htm.",
      u"A.HTM", u"*.?",   u"a.",    u"a?",    u"?b",     u"*b*",     u"*.t*t",  u"**.htm",
      u"*?.htm", u"*.*.*", u"a*.*", u"*_?.GIF", u"*.gif*", u"x_1.gif",
  };

  const bool wine = RunsUnderWine();
  std::vector<const Difference*> expected;
  for (const Difference& d : wine ? std::span<const Difference>(kWine) : std::span<const Difference>(kWindows)) {
    expected.push_back(&d);
  }
  std::cout << "[          ] system search " << (wine ? "of Wine" : "of Windows")
            << " against the wildcard rules:\n";
  for (TextView pattern : patterns) {
    std::set<Text> system = SystemSearch(dir, pattern);
    std::set<Text> rules;
    for (const char* name : kNames) {
      if (MatchesWildcard(pattern, TextFromUtf8(name))) rules.insert(TextFromUtf8(name));
    }
    std::set<Text> onlyBySystem, onlyByRules;
    std::set_difference(system.begin(), system.end(), rules.begin(), rules.end(),
                        std::inserter(onlyBySystem, onlyBySystem.end()));
    std::set_difference(rules.begin(), rules.end(), system.begin(), system.end(),
                        std::inserter(onlyByRules, onlyByRules.end()));
    const std::string label = "\"" + Utf8FromText(pattern) + "\"";
    if (!onlyBySystem.empty() || !onlyByRules.empty()) {
      std::cout << "[          ]   " << label << " system only: [" << Joined(onlyBySystem)
                << "], rules only: [" << Joined(onlyByRules) << "]\n";
    }
    auto known = std::find_if(expected.begin(), expected.end(), [&](const Difference* d) {
      return TextView(d->pattern) == pattern;
    });
    EXPECT_EQ(Joined(onlyBySystem), known == expected.end() ? "" : (*known)->onlyBySystem)
        << label;
    EXPECT_EQ(Joined(onlyByRules), known == expected.end() ? "" : (*known)->onlyByRules)
        << label;
  }
}

TEST(FolderListingTestWin32, ListingFollowsTheRulesWhateverTheSearch) {
  // The lists use the rules, so they are the same under Wine and Windows,
  // the page mask "*.htm?" first of all.
  TempFolder dir;
  for (const char* name : kNames) dir.Write(name, "x");
  EXPECT_EQ(ListFolderFiles(dir.text(), u"*.htm?"), (Names{u"a.htm", u"B.HTM"}));
  EXPECT_EQ(ListFolderFiles(dir.text(), u"a?.txt"), (Names{u"a.txt", u"ab.txt"}));
  EXPECT_EQ(ListFolderFiles(dir.text(), u"*.mw*"), (Names{u"a.mw", u"a.mwx"}));
  EXPECT_EQ(ListFolderFiles(dir.text(), u"*.*").size(), std::size(kNames));
}

TEST(SortNamesForListingTestWin32, LocaleOrderWithoutCase) {
  Names names{u"b.gif", u"B.gif", u"\u3044.gif", u"a.gif", u"\u3042.gif", u"A.gif", u"_.gif",
              u"10.gif", u"9.gif"};
  Names reversed(names.rbegin(), names.rend());
  SortNamesForListing(names);
  SortNamesForListing(reversed);
  EXPECT_EQ(names, reversed);  // a fixed order whatever came in
  auto at = [&](const Text& name) { return std::find(names.begin(), names.end(), name) - names.begin(); };
  EXPECT_LT(at(u"A.gif"), at(u"b.gif"));
  EXPECT_LT(at(u"a.gif"), at(u"B.gif"));
  EXPECT_EQ(at(u"A.gif") + 1, at(u"a.gif"));
  EXPECT_LT(at(u"\u3042.gif"), at(u"\u3044.gif"));
  EXPECT_LT(at(u"b.gif"), at(u"\u3042.gif"));  // Latin before kana
}

}  // namespace
}  // namespace hlc
