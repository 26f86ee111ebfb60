/*
 * Builds a caption from a path by string work alone.
 */
#include "app/application_title.h"

#include <QFileInfo>

namespace hlc {

QString ApplicationTitleFor(const QString& programPath) {
  QString name = QFileInfo(programPath).fileName();
  // Without a dot indexOf gives -1, and truncating there would empty the name.
  name.truncate(name.indexOf(u'.') < 0 ? name.size() : name.indexOf(u'.'));
  return name.left(1) + name.mid(1).toLower();
}

}  // namespace hlc
