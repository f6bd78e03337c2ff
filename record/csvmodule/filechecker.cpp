/*
 * Checks a CSV target path before writing: empty, relative or folder paths fail, and a wrong
 * suffix is only logged.
 */
#include "writer.h"

#include "logging.h"

#include <QFileInfo>

namespace CsvIo {

bool CheckFile(const QString& path, bool mustExist)
{
    QFileInfo info(path);
    if (path.isEmpty() || info.isRelative() || info.isDir()) return false;
    if (mustExist && !info.exists()) return false;
    if (info.suffix() != "csv") LV_ERROR("file suffix is not .csv");
    return true;
}

}  // namespace CsvIo
