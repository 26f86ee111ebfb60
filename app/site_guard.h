// The look before ④ moves files to the trash: every page of the site around
// the folder, not only the folder's own, is read (as the server check reads
// pages) for links to the selected files. A file that some page uses, or
// that a page which could not be read might use, goes only when the user
// says so.
//
// The site is what FindSiteTop gives for the folder, hidden folders and all
// (the way up goes on past them, and their pages are read): the site check
// leaves those out, but a page kept in one may still link to the files, and
// a page above one to the files in it. A site of more than GuardPageLimit() pages is read only that
// far (the folder's own pages always among them), and the question says so:
// the uses it lists are then not all. The reading runs on a thread of its
// own while the window shows the busy cursor and keeps painting; a close
// request during it moves nothing.
//
// Threads: UI thread only.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "app/used_files_box.h"
#include "platform/text.h"
#include "server_check/server_check.h"

class QWidget;

namespace hlc {

/// The most pages read before a move: 50,000, enough for any hand-made
/// site, and still read in seconds.
std::size_t GuardPageLimit();

/// For tests: another limit, and a home folder of their own (nothing: the
/// system's) where the search for the site's top stops.
void SetGuardPageLimit(std::size_t limit);
void SetGuardHomeFolder(std::optional<Text> home);

/// Whether `selected` (names of files in `folder`) may go to the trash:
/// true when no page of the site links to them and every page and folder of
/// it was read; otherwise what the user answers to `question`. `window` shows
/// the busy cursor while the pages are read.
bool MaySendSiteFiles(QWidget* window, const Text& folder, const std::vector<Text>& selected,
                      UsedFilesQuestion& question);

/// The same for `files` given under a site's `top` (top-relative, "/"
/// between levels: "img/logo.gif"), for a window that knows the top, with
/// the top served at `sitePath`. When FindSiteTop gives a folder above
/// `top`, the pages from there down are read as well.
bool MaySendTopFiles(QWidget* window, const Text& top, const std::vector<Text>& files,
                     UsedFilesQuestion& question, const Text& sitePath = u"/");

/// The question itself, from what the reading found: the pages read when it
/// stopped short (0: it did not), the folders of the site that could not be
/// listed, the uses, the pages and style sheets that could not be read, and
/// how many hidden folders were left unread (the reading goes into hidden
/// folders, so these are the ones among the folders that could not be
/// listed). Empty when there is nothing to ask.
Text SiteGuardQuestion(const Text& top, std::size_t pagesReadWhenShort,
                       const std::vector<Text>& folderErrors, const std::vector<FileUse>& uses,
                       const std::vector<Text>& unreadable, std::size_t hiddenFolders = 0);

}  // namespace hlc
