// The file system as the analysis sees it: presence tests, whole-file reading,
// the current directory and path spelling. One implementation per system.
//
// Paths are Texts. On POSIX a backslash in a path is taken as a separator,
// as Windows takes it, so a link written "css\site.css" reads the same file;
// a name that a listing gave keeps its own "\" bytes under another code unit
// (see ShownName), so it is always one name. The presence tests of files and
// folders and ReadWholeFile, which link targets go to, also take "." and ".."
// levels as Windows does, by the path's text before anything is looked up:
// "sub\..\a.gif" names the "a.gif" beside "sub", whether "sub" is missing
// or is a symbolic link to a folder elsewhere.
#pragma once

#include <cstddef>
#include <string>

#include "platform/text.h"

namespace hlc {

/// The system's separator: "\" on Windows, "/" on POSIX.
char16_t PathSeparator();

/// Turns every separator that the system's rules replace into the system's
/// own: on Windows "/" becomes "\", on POSIX "\" becomes "/".
Text ToSystemSeparators(TextView path);

/// A listed name, or a path built from listed names, as the user reads it:
/// on POSIX the stand-in for a "\" byte of a name shows as "\". Any other
/// text comes back as it is.
Text ShownName(TextView nameOrPath);

/// True when `path` names an existing entry that is not a directory (links
/// followed). Not found and invalid names give false; any other failure gives
/// the answer of a search for the entry itself.
bool FileIsPresent(const Text& path);

/// True when `path` names an existing directory (links followed; a trailing
/// separator is accepted). Not found and invalid names give false; any other
/// failure (access denied, device not ready...) gives true.
bool FolderIsPresent(const Text& path);

/// True when `path` names an entry of any kind, a link itself and not what
/// it leads to: a link that leads nowhere is there. Not found and invalid
/// names give false; any other failure gives true, as something may be
/// there.
bool EntryIsPresent(const Text& path);

/// True when the entry at `path` is itself a symbolic link (on Windows any
/// reparse point, a junction too), whether or not it leads anywhere.
bool IsSymbolicLink(const Text& path);

/// True when a path spelt with `relative` (names joined by the system's
/// separator) would name another entry than the listed one: Windows drops
/// the "." and " " that end a level of a path, so the listed "a.gif." is
/// opened, and handed to the shell, as "a.gif". Never on POSIX, whose
/// paths keep every byte of a name.
bool PathNamesAnotherEntry(TextView relative);

/// The largest file that ReadWholeFile reads: 128 MiB. A hand-made site's
/// largest pages are a few megabytes, and the largest one-page documents
/// (a whole standard, a long generated report) a few tens of megabytes; a
/// page read takes its bytes and, as text, twice as many again, which at
/// this size still fits beside the other pages read at the same time. A
/// file larger than this is not a page to be read whole.
inline constexpr std::size_t kMaxReadFileBytes = std::size_t{128} << 20;

/// All bytes of the file, opened for reading only. Only a regular file is
/// read (links followed): a device, a named pipe or a socket is never read,
/// and a file over kMaxReadFileBytes is not read into memory; both fail with
/// a FileOpenError that says so, as does any other failure.
std::string ReadWholeFile(const Text& path);

/// What a symbolic link at `path` leads to, when it leads nowhere.
enum class BrokenLink { kNone, kDangling, kLoop };

/// kDangling for a symbolic link (or other name surrogate) whose target is
/// not there, kLoop for one that leads back to itself or too deep; kNone for
/// anything else, a link that works or no link at all.
BrokenLink BrokenLinkAt(const Text& path);

/// Why the folder `path` cannot be entered or listed, in Japanese, for a
/// message that names it (not found, access denied, not a folder, a link
/// that loops...); empty when nothing is found wrong with it now.
Text FolderFailureText(const Text& path);

/// `path` made absolute against the current directory, lexically: ".", ".."
/// and doubled separators resolved, nothing looked up on disk.
Text AbsolutePath(const Text& path);

/// Whether two paths name the same folder as the system compares file
/// names: exactly on POSIX, without regard to letter case on Windows.
bool SameFileName(TextView a, TextView b);

/// The current directory in the system's own spelling (no trailing separator
/// except at a root).
Text CurrentDirectory();

/// Makes `path` the current directory. Fails with IoError.
void ChangeCurrentDirectory(const Text& path);

}  // namespace hlc
