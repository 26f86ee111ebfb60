#include "cleanup/site_top.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "platform/drives.h"
#include "platform/error.h"
#include "platform/file_system.h"
#include "platform/folder_listing.h"
#include "platform/home_folder.h"

namespace hlc {
namespace {

constexpr char16_t kPageMask[] = u"*.htm?";

// The path without the separators at its end: "/" and "c:\" become "" and
// "c:", so that a root compares like any other folder.
TextView WithoutTrailingSeparators(TextView path) {
  while (!path.empty() && path.back() == PathSeparator()) path.remove_suffix(1);
  return path;
}

bool SameFolder(TextView a, TextView b) {
  return SameFileName(WithoutTrailingSeparators(a), WithoutTrailingSeparators(b));
}

// The absolute path in the system's spelling, with no separator at its end
// except at a root.
Text Spelled(const Text& path) {
  Text full = AbsolutePath(path);
  TextView trimmed = WithoutTrailingSeparators(full);
  if (trimmed.empty() || trimmed.back() == u':') return full;
  return Text(trimmed);
}

// The folder that holds `path` and the name of `path` in it; false at a root.
bool SplitLast(const Text& path, Text& parent, Text& name) {
  TextView trimmed = WithoutTrailingSeparators(path);
  std::size_t cut = trimmed.rfind(PathSeparator());
  if (cut == TextView::npos || cut + 1 >= trimmed.size()) return false;
  name = Text(trimmed.substr(cut + 1));
  // "/x" and "c:\x": the parent is the root, separator kept.
  TextView head = trimmed.substr(0, cut);
  if (head.empty() || head.back() == u':') {
    parent = Text(trimmed.substr(0, cut + 1));
  } else {
    parent = Text(head);
  }
  return true;
}

bool HoldsPage(const Text& folder) {
  try {
    return !ListFolderFiles(folder, kPageMask).empty();
  } catch (const PlatformError&) {
    return false;
  }
}

Text Joined(const Text& folder, const Text& name) {
  if (!folder.empty() && folder.back() == PathSeparator()) return folder + name;
  return folder + PathSeparator() + name;
}

bool SubFolderHoldsPage(const Text& folder) {
  std::vector<Text> subFolders;
  try {
    subFolders = ListSubFolders(folder);
  } catch (const PlatformError&) {
    return false;
  }
  return std::any_of(subFolders.begin(), subFolders.end(),
                     [&](const Text& name) { return HoldsPage(Joined(folder, name)); });
}

// The folders from `folder` up that may be the top, lowest first; `end`
// gets the volume root where the way stopped short of it (when a walk from
// there enters the way), or nothing when it ended for another reason.
std::vector<Text> WayUp(const Text& folder, const Text& home, HiddenOnTheWay hidden, Text& end) {
  const Text root = DriveRootOf(folder);
  const auto isHome = [&](const Text& path) { return !home.empty() && SameFolder(path, home); };
  std::vector<Text> way;
  Text current = folder;
  if (SameFolder(current, root) || isHome(current)) return way;
  for (;;) {
    way.push_back(current);
    Text parent, name;
    if (!SplitLast(current, parent, name) || isHome(parent)) break;
    // The parent lists its visible subfolders: a folder it leaves out is
    // hidden, and a walk from the parent that leaves hidden folders out
    // would not enter it.
    std::vector<Text> listed;
    try {
      listed = ListSubFolders(parent);
    } catch (const PlatformError&) {
      break;
    }
    if (hidden == HiddenOnTheWay::kEndsTheWay &&
        std::none_of(listed.begin(), listed.end(),
                     [&](const Text& entry) { return SameFileName(entry, name); })) {
      break;
    }
    if (SameFolder(parent, root)) {
      end = parent;
      break;
    }
    current = parent;
  }
  return way;
}

}  // namespace

Text FindSiteTop(const Text& folder, const Text& home, HiddenOnTheWay hidden) {
  const Text start = Spelled(folder);
  Text end;
  const std::vector<Text> way = WayUp(start, home.empty() ? home : Spelled(home), hidden, end);
  for (auto it = way.rbegin(); it != way.rend(); ++it) {
    if (HoldsPage(*it)) return *it;
  }
  for (const Text& candidate : way) {
    if (SubFolderHoldsPage(candidate)) return candidate;
  }
  if (!way.empty() && !end.empty() && HoldsPage(end)) return end;
  // No rule found the site: the highest folder on the way reads more pages
  // than the folder itself, and misses none that a lower one would read.
  return way.empty() ? start : way.back();
}

Text FindSiteTop(const Text& folder, HiddenOnTheWay hidden) {
  return FindSiteTop(folder, UserHomeFolder(), hidden);
}

}  // namespace hlc
