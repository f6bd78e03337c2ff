/*
 * Names and manages one series of working WAV files that share a timestamp base: file n is
 * <base>-NNNNNN.wav, and one <base>-Clipboard.wav sits beside them. Start claims a fresh base by
 * creating file 0 exclusively. NewVersionFilePath hands out the next number and keeps the highest
 * ever used. Clear deletes every number up to that highest, plus the clipboard file. Each name
 * handed out is recorded with MarkTempFileMade.
 */
#include "workfileversions.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "generalfuncs.h"

void DeleteWorkFile(const QString& path)
{
    // Only regular files are removed, and owner write permission is added before removal.
    if (path.isEmpty() || !QFileInfo(path).isFile()) return;
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner | QFileDevice::WriteUser);
    QFile::remove(path);
}

// Zero-padded to six digits, so 7 gives 000007; past 999999 the name grows and no longer matches
// IsSeriesFileName.
QString CWorkFileVersions::FormatNumber(int number) { return QString::asprintf("%06d", number); }

bool CWorkFileVersions::IsSeriesFileName(const QString& fileName)
{
    static const QRegularExpression seriesName("^\\d{8}_\\d{6}\\.\\d{3}-(\\d{6}|Clipboard)\\.wav$");
    return seriesName.match(fileName).hasMatch();
}

QString CWorkFileVersions::Start(const QString& folder)
{
    Clear();
    QString stamp = QDateTime::currentDateTime().toString("yyyyMMdd_hhmmss.zzz");
    base = folder + "/" + stamp;
    // Two series started within the same millisecond (two programs, or a
    // quick reopen) must never share names: file 0 is created exclusively,
    // and a stamp that is taken steps on to the next.
    while (QFileInfo::exists(base + "-Clipboard.wav") || !QFile(FilePath(0)).open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        // The stamp is parsed back so that adding a millisecond carries over: a stamp ending .999
        // steps to the next second's .000.
        const QDateTime next = QDateTime::fromString(stamp, "yyyyMMdd_hhmmss.zzz").addMSecs(1);
        stamp = next.toString("yyyyMMdd_hhmmss.zzz");
        base = folder + "/" + stamp;
    }
    clipboardPath = base + "-Clipboard.wav";
    // A fresh series starts with current and highest both at file 0.
    current = 0;
    highest = 0;
    const QString first = FilePath(0);
    MarkTempFileMade(first);
    MarkTempFileMade(clipboardPath);
    return first;
}

QString CWorkFileVersions::FilePath(int number) const
{
    if (base.isEmpty()) return QString();
    return base + "-" + FormatNumber(number) + ".wav";
}

void CWorkFileVersions::Clear()
{
    if (!base.isEmpty()) {
        for (int n = 0; n <= highest; ++n) DeleteWorkFile(FilePath(n));
    }
    if (!clipboardPath.isEmpty()) DeleteWorkFile(clipboardPath);
    base.clear();
    clipboardPath.clear();
    current = 0;
    highest = 0;
}

QString CWorkFileVersions::NewVersionFilePath()
{
    if (base.isEmpty()) return QString();
    // highest keeps the largest number ever handed out, the bound that Clear walks to.
    ++current;
    if (current > highest) highest = current;
    const QString path = FilePath(current);
    // A stale file under that name is removed, so the caller starts without a file there.
    DeleteWorkFile(path);
    MarkTempFileMade(path);
    return path;
}
