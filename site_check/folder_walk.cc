/*
 * Walks a site's folders level by level into a FolderTree and can flatten that tree into a list of
 * pages. In each round WalkFolders lists the current level through ForEachOnThreads, then takes
 * the results in order on the calling thread, where folders get their index, links are sorted out
 * and the next level is gathered. Links wait in a queue of their own until no plain folder is
 * left. At the end other paths are handed down to the children and `order` is filled depth first,
 * which gives ListSitePages its page order.
 */
#include "site_check/folder_walk.h"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>

#include "analysis/parallel_pipeline.h"
#include "platform/error.h"
#include "platform/file_system.h"
#include "platform/folder_listing.h"

namespace hlc {
namespace {

// Enough for a site's aliases of a folder; links to links to links are not
// followed without end.
constexpr std::size_t kOtherPaths = 8;

// Whether `path` is `folder` or lies inside it, both resolved.
bool IsInside(const Text& path, const Text& folder) {
  if (SameFileName(path, folder)) return true;
  // The closing separator keeps "/site2" from counting as inside "/site".
  Text prefix = folder;
  if (prefix.empty() || prefix.back() != PathSeparator()) prefix += PathSeparator();
  return path.size() > prefix.size() && SameFileName(TextView(path).substr(0, prefix.size()), prefix);
}

// Goes by `order`, not by index, so the pages below a folder come before those of its next
// sibling.
std::vector<Text> PagesOf(const FolderTree& tree) {
  std::vector<Text> pages;
  for (std::size_t f : tree.order) {
    for (const Text& name : tree.folders[f].pages) pages.push_back(tree.folders[f].path + name);
  }
  return pages;
}

}  // namespace

Text SystemPathUnder(const Text& top, TextView path) {
  while (!path.empty() && path.back() == u'/') path.remove_suffix(1);
  if (path.empty()) return top;
  Text out = top;
  if (out.empty() || out.back() != PathSeparator()) out += PathSeparator();
  out += ToSystemSeparators(path);
  return out;
}

// Calls of `work` may overlap and come in any order, so each should write only what belongs to its
// index or is atomic. Returns once all the threads have ended.
void ForEachOnThreads(std::size_t count, unsigned threads, const std::function<void(std::size_t)>& work) {
  const std::size_t workers = std::min<std::size_t>(threads, count);
  if (workers <= 1) {
    for (std::size_t i = 0; i < count; ++i) work(i);
    return;
  }
  std::atomic<std::size_t> next{0};
  auto run = [&] {
    // Each index is handed out once, to whichever thread asks next, so a slow folder does not hold
    // up the others.
    for (std::size_t i; (i = next.fetch_add(1)) < count;) work(i);
  };
  std::vector<std::thread> pool;
  pool.reserve(workers - 1);
  for (std::size_t t = 1; t < workers; ++t) {
    try {
      pool.emplace_back(run);
    } catch (const std::system_error&) {
      break;  // no more threads to be had: those started do the work
    }
  }
  // The calling thread is one of the workers, hence one thread fewer in the pool; the work gets
  // done even if none could be started.
  run();
  for (std::thread& thread : pool) thread.join();
}

FolderTree WalkFolders(const Text& top, const Text& mask, bool wantFiles, std::size_t pageLimit,
                       unsigned threads, SiteProgress* progress, HiddenFolders hidden) {
  FolderTree tree;
  const Text resolvedTop = ResolvedPath(top);
  std::vector<Text> masks{u"*.htm?"};
  if (wantFiles) masks.push_back(mask);
  struct Node {
    Text path;
    Text name;
    // SIZE_MAX marks the top, which has no parent and skips the link checks.
    std::size_t parent = SIZE_MAX;
    bool listed = false;
    bool deferred = false;  // a link, taken after the folders themselves
    bool hidden = false;    // the folder itself is hidden
    bool inHidden = false;  // it or a folder above it is
    Text resolved;
    FolderContents contents;
    Text failure;
  };
  std::unordered_map<Text, std::size_t> walkedAt;  // resolved -> in tree.folders
  std::vector<Node> level(1), links;
  std::size_t pages = 0;
  while (!level.empty()) {
    if (progress) progress->foldersFound += level.size();
    ForEachOnThreads(level.size(), threads, [&](std::size_t i) {
      Node& node = level[i];
      // A deferred link comes round a second time with its contents already listed.
      if (node.listed || (progress && progress->cancel.load())) return;
      const Text system = SystemPathUnder(top, node.path);
      node.resolved = ResolvedPath(system);
      try {
        node.contents = ListFolderContents(system, masks);
      } catch (const PlatformError& e) {
        Text why = FolderFailureText(system);
        node.failure = u"フォルダ " + AbsolutePath(system) + u" の中を調べられません。 " +
                       (why.empty() ? e.message() : why);
      }
      node.listed = true;
      if (progress) ++progress->foldersDone;
    });
    // Some nodes of this level may be unlisted, so none of it is taken; the levels before it stay
    // in the tree.
    if (progress && progress->cancel.load()) {
      tree.cancelled = true;
      break;
    }
    std::vector<Node> next;
    for (Node& node : level) {
      // A folder whose path could not be resolved skips these checks and is walked as a plain one.
      if (!node.resolved.empty() && node.parent != SIZE_MAX) {
        if (!resolvedTop.empty() && !IsInside(node.resolved, resolvedTop)) {
          tree.outside.push_back(node.path.substr(0, node.path.size() - 1));
          continue;
        }
        // A plain folder resolves to its parent's resolved path plus its name. "alias" leading to
        // "pages" resolves to "/site/pages" instead of "/site/alias", which gives it away as a
        // link.
        Text own = tree.folders[node.parent].resolved;
        if (own.empty() || own.back() != PathSeparator()) own += PathSeparator();
        own += node.name;
        if (!node.deferred && !SameFileName(own, node.resolved) && !walkedAt.count(node.resolved)) {
          if (progress) --progress->foldersFound;  // counted again when taken
          links.push_back(std::move(node));         // a link: after the folders themselves
          continue;
        }
      }
      if (!node.resolved.empty()) {
        auto [walked, added] = walkedAt.try_emplace(node.resolved, tree.folders.size());
        // Loops end here: a link back to the top finds the top already walked and only adds a path
        // to it.
        if (!added) {  // walked under another name
          std::vector<Text>& other = tree.folders[walked->second].otherPaths;
          if (other.size() < kOtherPaths) other.push_back(std::move(node.path));
          continue;
        }
      }
      const std::size_t index = tree.folders.size();
      // Entered before the new folder is added, and `folder` is used only until the next one is,
      // since growing the vector moves its elements.
      if (node.parent != SIZE_MAX) tree.folders[node.parent].children.push_back(index);
      WalkedFolder& folder = tree.folders.emplace_back();
      folder.path = node.path;
      folder.resolved = node.resolved;
      folder.linkedFiles = std::move(node.contents.linkedFiles);
      // A folder that failed keeps its place in the tree, without pages or children.
      if (!node.failure.empty()) {
        tree.errors.push_back(node.failure);
        if (node.hidden) ++tree.hiddenFolders;
        continue;
      }
      std::vector<Text>& found = node.contents.files[0];
      if (hidden == HiddenFolders::kWalked) {
        std::vector<Text>& hiddenPages = node.contents.hiddenFiles[0];
        found.insert(found.end(), std::make_move_iterator(hiddenPages.begin()),
                     std::make_move_iterator(hiddenPages.end()));
      }
      // `pages` never exceeds the limit, so the subtraction cannot wrap. With a limit of 10 and 8
      // taken, a folder of 5 keeps 2, and later folders of the level keep none.
      if (pages + found.size() > pageLimit) {
        found.resize(pageLimit - pages);
        tree.stoppedShort = true;
      }
      pages += found.size();
      folder.pages = std::move(found);
      if (wantFiles && !node.inHidden) {
        // A file that two of the mask's patterns take is one row all the same.
        folder.files = std::move(node.contents.files[1]);
        folder.files.erase(std::unique(folder.files.begin(), folder.files.end()), folder.files.end());
      }
      auto walkInto = [&](Text& name, bool isHidden) {
        Node& child = next.emplace_back();
        // The path is built before the name is moved away.
        child.path = node.path + name + u"/";
        child.name = std::move(name);
        child.parent = index;
        child.hidden = isHidden;
        child.inHidden = node.inHidden || isHidden;
      };
      for (Text& name : node.contents.folders) walkInto(name, false);
      if (hidden == HiddenFolders::kWalked) {
        for (Text& name : node.contents.hiddenFolderNames) walkInto(name, true);
      } else {
        tree.hiddenFolders += node.contents.hiddenFolderNames.size();
      }
    }
    // Past the limit, no deeper.
    if (tree.stoppedShort) break;
    // Folders found behind a link can hold links too, so this may happen more than once; the walk
    // ends when both lists are empty.
    if (next.empty()) {
      // The folders themselves are all walked: the links to the others.
      next = std::move(links);
      links.clear();
      for (Node& link : next) link.deferred = true;
    }
    level = std::move(next);
  }
  // Happens when the walk was cancelled in its first round; the depth-first pass below needs
  // folder 0.
  if (tree.folders.empty()) return tree;
  // A folder's other paths go on below it: with "pics" a link to "img",
  // "img/2020/" is "pics/2020/" too. A parent comes before its children.
  for (WalkedFolder& folder : tree.folders) {
    for (std::size_t child : folder.children) {
      WalkedFolder& below = tree.folders[child];
      const TextView name = TextView(below.path).substr(folder.path.size());
      for (const Text& other : folder.otherPaths) {
        if (below.otherPaths.size() == kOtherPaths) break;
        below.otherPaths.push_back(other + Text(name));
      }
    }
  }
  std::vector<std::size_t> stack{0};
  while (!stack.empty()) {
    const std::size_t at = stack.back();
    stack.pop_back();
    tree.order.push_back(at);
    const std::vector<std::size_t>& children = tree.folders[at].children;
    // Pushed in reverse, so that the first child is popped first.
    stack.insert(stack.end(), children.rbegin(), children.rend());
  }
  return tree;
}

SitePages ListSitePages(const Text& top, std::size_t limit, HiddenFolders hidden) {
  const FolderTree tree =
      WalkFolders(top, Text(), false, limit, HardwareThreads(), nullptr, hidden);
  SitePages pages;
  pages.pages = PagesOf(tree);
  pages.stoppedShort = tree.stoppedShort;
  pages.errors = tree.errors;
  pages.hiddenFolders = tree.hiddenFolders;
  return pages;
}

}  // namespace hlc
