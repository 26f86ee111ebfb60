// For tests of the trash on a machine whose file systems all have O_TMPFILE:
// makes the move write each .trashinfo the way it does where O_TMPFILE is
// missing (vfat, some network file systems), into a temporary file beside
// info/ that is then renamed into it.
#pragma once

namespace hlc {

void UseTrashInfoTempFilesForTesting(bool on);

}  // namespace hlc
