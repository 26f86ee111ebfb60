// The top of the site around a folder: where the pages that may link to the
// folder's files are looked for before any of them goes to the trash.
//
// The way up runs from the folder itself towards the user's home folder or
// the volume's root, whichever comes first; neither of those two is ever on
// it. It ends early below a folder that cannot be listed, and, for a reading
// that leaves hidden folders out, at a hidden folder (which is still on it: a
// walk from higher up would leave the hidden folder out, and with it the
// folder we started in). On that way, the top is:
//   1. the highest folder that directly holds a page ("*.htm?", as the
//      window's page list takes them);
//   2. when none does, the lowest folder with a page directly in one of its
//      own (not hidden) subfolders;
//   3. when there is neither, the volume's root where the way stopped, if
//      it directly holds a page;
//   4. otherwise the highest folder on the way (the folder itself when the
//      way is empty).
//
// Why this rule. Pages sit at a site's top and in its sections, the pictures
// and other files in folders of their own (img/, event/2015/june/resource/),
// and the folders between a section's page and the top often hold no page
// (event/, event/2015/): so the highest folder with a page is taken, not the
// nearest. Some sites keep no page at the top itself, only in their sections
// (about/index.html beside img/): the top is then the folder that holds the
// section. There the nearest such folder is taken, for the folder above a
// site's top often holds other sites side by side, each with pages in its
// own folder, and is no part of this site. The home folder and a volume's
// root are left out of the first two because stray pages collect there (a
// saved page, a manual) that belong to no site. Yet a site may be kept
// right at a volume's root (a memory stick, a drive letter given to the
// server's folder): when nothing on the way holds a page, a page at the
// root it ends at is taken as the site's, for a top that is too low misses
// the pages that use the folder's files. (A site kept right in the home
// folder is rare, stray pages there are not.) In the home folder or at a
// volume's root itself, the way is empty and the top is that folder.
//
// A top that is higher than the site's real one only means more pages read;
// one that is lower would miss pages, which is why the highest is taken
// where the folders themselves say which is the site's, and why, where they
// say nothing (pages only two levels or more down in a side folder, as in
// pages/ja/index.html beside images/2020/), the highest folder on the way
// is taken rather than the folder itself.
#pragma once

#include "platform/text.h"

namespace hlc {

/// Whether the pages of the site are read in hidden folders too, and so the
/// way up goes on past one.
enum class HiddenOnTheWay { kEndsTheWay, kPassed };

/// The site's top for `folder` (absolute or relative to the current
/// folder), with `home` as the user's home folder (empty: none). The result
/// is absolute, in the system's spelling, without a trailing separator
/// except at a root.
Text FindSiteTop(const Text& folder, const Text& home,
                 HiddenOnTheWay hidden = HiddenOnTheWay::kEndsTheWay);

/// The same with the home folder the system gives (UserHomeFolder).
Text FindSiteTop(const Text& folder, HiddenOnTheWay hidden = HiddenOnTheWay::kEndsTheWay);

}  // namespace hlc
