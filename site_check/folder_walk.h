// The walk of a site's folders, the site check's own: every folder under
// the top, breadth first, listed as the window's lists list it, each
// folder's pages and the files the mask takes.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "platform/text.h"
#include "site_check/site_check.h"

namespace hlc {

struct WalkedFolder {
  Text path;  // "" for the top, else "about/", "event/2015/"
  std::vector<Text> pages;
  std::vector<Text> files;  // by the mask
  std::vector<std::size_t> children;
  Text resolved;  // as ResolvedPath gives it; empty when it could not be
  // Its other paths under the top, which symbolic links to it or to a
  // folder above it give it ("pics/" for "img/"), a few at most.
  std::vector<Text> otherPaths;
  std::vector<Text> linkedFiles;  // its files of any name that are symbolic links
};

struct FolderTree {
  std::vector<WalkedFolder> folders;  // [0] is the top
  std::vector<std::size_t> order;     // down the tree
  std::size_t hiddenFolders = 0;  // as SitePages counts them
  std::vector<Text> outside;
  std::vector<Text> errors;
  bool stoppedShort = false;
  bool cancelled = false;
};

// `path`, under the top ("about/", "" for the top), in the system's
// spelling.
Text SystemPathUnder(const Text& top, TextView path);

// Runs `work(i)` for i below `count` on up to `threads` threads.
void ForEachOnThreads(std::size_t count, unsigned threads, const std::function<void(std::size_t)>& work);

// Walks the folders under `top` breadth first, each level's folders listed
// on several threads and then taken in order, so that which name of a
// folder met twice is walked does not depend on the threads. A folder's own
// name comes before any symbolic link to it: links are taken once the
// folders themselves are all walked, and only to what is not walked yet.
// Pages are kept in the same order up to `pageLimit`; the walk goes no
// deeper than the level where the limit is reached. With
// HiddenFolders::kWalked the hidden folders are walked by the same rules,
// after the visible ones beside them, for their pages only: no files by
// the mask are kept from them or from anything under them. Each folder's
// hidden pages are then taken too, after the others.
FolderTree WalkFolders(const Text& top, const Text& mask, bool wantFiles, std::size_t pageLimit,
                       unsigned threads, SiteProgress* progress,
                       HiddenFolders hidden = HiddenFolders::kLeftOut);

}  // namespace hlc
