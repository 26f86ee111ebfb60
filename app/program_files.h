// The files that ship with the window: its Japanese read-me and the notices
// of the libraries built into it.
#pragma once

#include <vector>

#include <QString>

namespace hlc {

/// The program's version, as the build sets it.
QString ProgramVersion();

/// The read-me beside the program (the Windows package, the build tree) or
/// in the installation's documentation folder; empty when neither has it.
QString ReadMePath();
/// The same for a program in `programFolder`.
QString ReadMePathFor(const QString& programFolder);

struct LicenceText {
  QString title;  // what the notice covers, as the user reads it
  QString text;
};

/// The notices compiled into the program, one per library.
std::vector<LicenceText> Licences();

}  // namespace hlc
