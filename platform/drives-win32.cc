// The lettered drives of the system, as the drive selector shows them.
#include "platform/drives.h"

#include <windows.h>
#include <winnetwk.h>

#include "platform/file_system.h"
#include "platform/text.h"
#include "platform/wide_text.h"

namespace hlc {
namespace {

Text VolumeLabel(const wchar_t* root) {
  wchar_t label[MAX_PATH + 1] = {};
  if (!GetVolumeInformationW(root, label, MAX_PATH + 1, nullptr, nullptr,
                             nullptr, nullptr, 0)) {
    return {};
  }
  return TextFromWide(label);
}

Text BracketedLabel(const wchar_t* root) {
  return u"[" + VolumeLabel(root) + u"]";
}

// The share a network drive is connected to ("\\server\share"), or nothing
// when the system cannot tell.
Text ShareName(wchar_t letter) {
  wchar_t local[] = {letter, L':', L'\0'};
  Text remote(MAX_PATH, u'\0');
  for (;;) {
    DWORD length = static_cast<DWORD>(remote.size());
    DWORD result = WNetGetConnectionW(local, WideChars(remote), &length);
    if (result == NO_ERROR) {
      return TextFromWide(WideChars(remote));
    }
    if (result != ERROR_MORE_DATA || length <= remote.size()) return {};
    remote.resize(length);
  }
}

// Without it, asking about a drive that has no medium (an empty card reader)
// makes the system ask the user to insert one.
class CriticalErrorBoxesOff {
 public:
  CriticalErrorBoxesOff() { SetThreadErrorMode(GetThreadErrorMode() | SEM_FAILCRITICALERRORS, &old_); }
  ~CriticalErrorBoxesOff() { SetThreadErrorMode(old_, nullptr); }
  CriticalErrorBoxesOff(const CriticalErrorBoxesOff&) = delete;
  CriticalErrorBoxesOff& operator=(const CriticalErrorBoxesOff&) = delete;

 private:
  DWORD old_ = 0;
};

}  // namespace

std::vector<DriveEntry> ListDrives() {
  const CriticalErrorBoxesOff quiet;
  std::vector<DriveEntry> drives;
  DWORD present = GetLogicalDrives();
  for (int index = 0; index < 26; ++index) {
    if ((present & (1u << index)) == 0) continue;
    wchar_t letter = static_cast<wchar_t>(L'A' + index);
    wchar_t root[] = {letter, L':', L'\\', L'\0'};
    DriveEntry entry;
    Text shown = {static_cast<char16_t>(u'a' + index), u':'};
    switch (GetDriveTypeW(root)) {
      case DRIVE_REMOVABLE:
        entry.kind = DriveKind::kRemovable;
        break;
      case DRIVE_FIXED:
        entry.kind = DriveKind::kFixed;
        shown += u' ' + BracketedLabel(root);
        break;
      case DRIVE_CDROM:
        entry.kind = DriveKind::kCdRom;
        shown += u' ' + BracketedLabel(root);
        break;
      case DRIVE_RAMDISK:
        entry.kind = DriveKind::kRamDisk;
        shown += u' ' + BracketedLabel(root);
        break;
      case DRIVE_REMOTE: {
        entry.kind = DriveKind::kNetwork;
        Text share = ShareName(letter);
        shown += u' ' + (share.empty() ? BracketedLabel(root) : share);
        break;
      }
      default:  // no root directory, or a type the selector does not show
        continue;
    }
    entry.root = {static_cast<char16_t>(u'a' + index), u':', u'\\'};
    entry.displayText = LowerCaseText(shown);
    drives.push_back(std::move(entry));
  }
  return drives;
}

Text DriveRootOf(const Text& path) {
  Text full = AbsolutePath(path);
  if (full.size() >= 2 && full[1] == u':') {
    return LowerCaseText(full.substr(0, 2)) + u'\\';
  }
  // "\\server\share\...": the share is the root.
  if (full.size() >= 2 && full[0] == u'\\' && full[1] == u'\\') {
    std::size_t server = full.find(u'\\', 2);
    if (server == Text::npos) return full + u'\\';
    std::size_t share = full.find(u'\\', server + 1);
    if (share == Text::npos) return full + u'\\';
    return full.substr(0, share + 1);
  }
  return {};
}

}  // namespace hlc
