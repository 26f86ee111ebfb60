#include "app/site_guard.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <functional>
#include <future>
#include <string>
#include <system_error>
#include <unordered_set>
#include <utility>

#include "app/busy_step.h"
#include "cleanup/site_top.h"
#include "platform/error.h"
#include "platform/file_system.h"
#include "platform/folder_listing.h"
#include "site_check/site_check.h"

namespace hlc {
namespace {

constexpr std::size_t kDefaultPageLimit = 50000;

struct GuardSettings {
  std::size_t pageLimit = kDefaultPageLimit;
  std::optional<Text> home;
};

GuardSettings& Settings() {
  static GuardSettings settings;
  return settings;
}

Text Number(std::size_t n) { return TextFromUtf8(std::to_string(n)); }

// `path` below `top` with "/" between levels: "" for the top itself.
Text BelowTop(const Text& top, const Text& path) {
  Text full = AbsolutePath(path);
  while (full.size() > top.size() && full.back() == PathSeparator()) full.pop_back();
  if (full.size() <= top.size()) return {};
  std::size_t from = top.size();
  if (full[from] == PathSeparator()) ++from;
  Text below = full.substr(from);
  for (char16_t& c : below) {
    if (c == PathSeparator()) c = u'/';
  }
  return below;
}

Text InFolder(const Text& below, const Text& name) {
  return below.empty() ? name : below + u'/' + name;
}

struct Reading {
  Text top;
  std::size_t pagesRead = 0;
  bool stoppedShort = false;
  std::vector<Text> folderErrors;
  std::vector<FileUse> uses;
  std::vector<Text> unreadable;
  std::size_t hiddenFolders = 0;
};

// The folders from the top down to the one that holds `file` ("a", "a/b"
// for "a/b/c.gif"), top-relative.
std::vector<Text> FoldersAbove(const Text& file) {
  std::vector<Text> folders;
  for (std::size_t cut = file.find(u'/'); cut != Text::npos; cut = file.find(u'/', cut + 1)) {
    folders.push_back(file.substr(0, cut));
  }
  return folders;
}

template <typename T>
void AddOnce(std::vector<T>& list, T item) {
  if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(std::move(item));
}

// The pages under `root` (top-relative, a folder below the top) read once
// more with the folder `root` as the server's `sitePath`, for the files
// under it; any use that adds is kept, a use found both ways once.
void LookFrom(Reading& reading, const std::vector<Text>& pages, const std::vector<Text>& files,
              const Text& root, const Text& sitePath) {
  const Text prefix = root + u'/';
  auto under = [&](const Text& path) { return path.compare(0, prefix.size(), prefix) == 0; };
  std::vector<Text> inRoot;
  for (const Text& page : pages) {
    if (under(page)) inRoot.push_back(page.substr(prefix.size()));
  }
  std::vector<Text> filesInRoot;
  for (const Text& file : files) {
    if (under(file)) filesInRoot.push_back(file.substr(prefix.size()));
  }
  if (inRoot.empty() || filesInRoot.empty()) return;
  Text rootFolder = reading.top;
  if (rootFolder.back() != PathSeparator()) rootFolder += PathSeparator();
  rootFolder += ToSystemSeparators(root);
  std::vector<Text> unreadable;
  for (FileUse& use : FindFileUses(rootFolder, inRoot, filesInRoot, 0, &unreadable, sitePath)) {
    use.file = prefix + use.file;
    use.page = prefix + use.page;
    AddOnce(reading.uses, std::move(use));
  }
  for (Text& file : unreadable) AddOnce(reading.unreadable, prefix + file);
}

// A folder below the top that holds pages of its own may be where the web
// server's root really is (the top was taken higher because of a stray page
// above the site): the pages under it are read once more with "/" there.
void LookFromLowerRoots(Reading& reading, const std::vector<Text>& pages,
                        const std::vector<Text>& files) {
  std::vector<Text> roots;
  for (const Text& file : files) {
    for (Text& folder : FoldersAbove(file)) AddOnce(roots, std::move(folder));
  }
  for (const Text& root : roots) {
    const Text prefix = root + u'/';
    const bool holdsPage = std::any_of(pages.begin(), pages.end(), [&](const Text& page) {
      return page.compare(0, prefix.size(), prefix) == 0 &&
             page.find(u'/', prefix.size()) == Text::npos;
    });
    if (holdsPage) LookFrom(reading, pages, files, root, u"/");
  }
}

// The site's top for `folder` as the guard reads the site: hidden folders
// and all, so the way up goes on past them.
Text GuardTop(const Text& folder, const GuardSettings& settings) {
  return settings.home ? FindSiteTop(folder, *settings.home, HiddenOnTheWay::kPassed)
                       : FindSiteTop(folder, HiddenOnTheWay::kPassed);
}

// The reading of the site under `top` for `files` (top-relative), with
// `alsoPages` read too when the walk did not list them, "/x" taken as the
// top served at `sitePath`.
Reading ReadSite(const Text& top, const std::vector<Text>& files, std::vector<Text> alsoPages,
                 std::vector<Text> alsoErrors, std::size_t pageLimit, const Text& sitePath) {
  Reading reading;
  reading.top = top;
  SitePages site = ListSitePages(top, pageLimit, HiddenFolders::kWalked);
  std::unordered_set<Text> listed(site.pages.begin(), site.pages.end());
  for (Text& page : alsoPages) {
    if (listed.insert(page).second) site.pages.push_back(std::move(page));
  }
  for (Text& error : alsoErrors) site.errors.push_back(std::move(error));
  reading.uses = FindFileUses(top, site.pages, files, 0, &reading.unreadable, sitePath);
  LookFromLowerRoots(reading, site.pages, files);
  reading.pagesRead = site.pages.size();
  reading.stoppedShort = site.stoppedShort;
  reading.folderErrors = std::move(site.errors);
  reading.hiddenFolders = site.hiddenFolders;
  return reading;
}

// The reading for `files` under a top the user gave. When the site's top
// found above it is higher, the pages there are read too (a page beside the
// folder given links its files as well), with the given top served at
// `sitePath` for the pages under it.
Reading ReadTopSite(const Text& top, const std::vector<Text>& files, const Text& sitePath,
                    const GuardSettings& settings) {
  const Text found = GuardTop(top, settings);
  const Text below = BelowTop(found, top);
  if (below.empty()) return ReadSite(top, files, {}, {}, settings.pageLimit, sitePath);
  std::vector<Text> inFound;
  inFound.reserve(files.size());
  for (const Text& file : files) inFound.push_back(InFolder(below, file));
  Reading reading = ReadSite(found, inFound, {}, {}, settings.pageLimit, u"/");
  if (sitePath != u"/") {
    SitePages site = ListSitePages(found, settings.pageLimit, HiddenFolders::kWalked);
    LookFrom(reading, site.pages, inFound, below, sitePath);
  }
  return reading;
}

Reading ReadFolderSite(const Text& folder, const std::vector<Text>& selected,
                       const GuardSettings& settings) {
  const Text top = GuardTop(folder, settings);
  const Text below = BelowTop(top, folder);
  std::vector<Text> files;
  files.reserve(selected.size());
  for (const Text& name : selected) files.push_back(InFolder(below, name));
  // The folder's own pages are read even when the walk stopped before them
  // or did not go there (a folder the walk takes for another's).
  std::vector<Text> pages, errors;
  try {
    const FolderContents contents = ListFolderContents(folder, {u"*.htm?"});
    for (const std::vector<Text>* names : {&contents.files[0], &contents.hiddenFiles[0]}) {
      for (const Text& page : *names) pages.push_back(InFolder(below, page));
    }
  } catch (const PlatformError& error) {
    errors.push_back(error.message());
  }
  return ReadSite(top, files, std::move(pages), std::move(errors), settings.pageLimit, u"/");
}

// Runs `read` on a thread of its own while the window shows the busy cursor
// and keeps painting (or, with no thread to be had, on this one while the
// window waits), then asks when there is something to ask.
template <typename Read>
bool AskAfterReading(QWidget* window, UsedFilesQuestion& question, Read read) {
  Reading reading;
  {
    BusyStep step(window);
    std::future<Reading> future;
    try {
      // By reference: `read` stays here for the call below should the
      // thread not start, and outlives the future, which waits for it.
      future = std::async(std::launch::async, std::ref(read));
    } catch (const std::system_error&) {
    }
    if (future.valid()) {
      while (future.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
        step.KeepGoing();
      }
    }
    // A failure reaches the error box, and nothing moves.
    reading = future.valid() ? future.get() : read();
    if (step.Ended()) return false;
  }
  const Text text =
      SiteGuardQuestion(reading.top, reading.stoppedShort ? reading.pagesRead : 0,
                        reading.folderErrors, reading.uses, reading.unreadable,
                        reading.hiddenFolders);
  if (text.empty()) return true;
  return question.MoveAnyway(text);
}

}  // namespace

std::size_t GuardPageLimit() { return Settings().pageLimit; }
void SetGuardPageLimit(std::size_t limit) { Settings().pageLimit = limit; }
void SetGuardHomeFolder(std::optional<Text> home) { Settings().home = std::move(home); }

Text SiteGuardQuestion(const Text& top, std::size_t pagesReadWhenShort,
                       const std::vector<Text>& folderErrors, const std::vector<FileUse>& uses,
                       const std::vector<Text>& unreadable, std::size_t hiddenFolders) {
  Text before;
  if (pagesReadWhenShort > 0) {
    before += u"サイト「" + ShownName(top) + u"」はページが多いため、そのうち " +
              Number(pagesReadWhenShort) +
              u" ページだけを読みました。残りのページは読んでいないため、"
              u"選択したファイルがそこからリンクされていても、ここには挙がりません。\n";
  }
  if (!folderErrors.empty()) {
    if (!before.empty()) before += u"\n";
    before += u"次のフォルダは読めなかったため、その中のページは調べていません。"
              u"選択したファイルがそこからリンクされていても、ここには挙がりません:\n";
    for (const Text& error : folderErrors) before += ShownName(error) + u"\n";
  }
  if (hiddenFolders > 0) {
    if (!before.empty()) before += u"\n";
    before += u"隠しフォルダ " + Number(hiddenFolders) +
              u" 個の中のページは読んでいません。そこからのリンクはここに出ていません。\n";
  }
  if (before.empty() && uses.empty() && unreadable.empty()) return {};
  const Text rest = FileUseQuestion(uses, 20, unreadable);
  if (before.empty()) return rest;
  // FileUseQuestion starts its last line, the question, with a blank line.
  return uses.empty() && unreadable.empty() ? before + rest : before + u"\n" + rest;
}

bool MaySendSiteFiles(QWidget* window, const Text& folder, const std::vector<Text>& selected,
                      UsedFilesQuestion& question) {
  if (selected.empty()) return true;
  return AskAfterReading(window, question, [folder, selected, settings = Settings()] {
    return ReadFolderSite(folder, selected, settings);
  });
}

bool MaySendTopFiles(QWidget* window, const Text& top, const std::vector<Text>& files,
                     UsedFilesQuestion& question, const Text& sitePath) {
  if (files.empty()) return true;
  return AskAfterReading(window, question, [top, files, sitePath, settings = Settings()] {
    return ReadTopSite(top, files, sitePath, settings);
  });
}

}  // namespace hlc
