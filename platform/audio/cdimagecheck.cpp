// The checks a CD source passes before libcdio reads it. libcdio trusts its
// images: a CUE track without an INDEX line, INDEX times that run backwards
// or a data file that is a FIFO make it read for ever or report tracks of
// negative length. So a drive must be a device, an image a regular file, a
// CUE sheet well formed, and every file an image names a regular file.
#include "lvaudio.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sys/stat.h>

namespace lvaudio {
namespace {

constexpr qint64 kMaxSheetBytes = 1024 * 1024;  // a CUE or TOC sheet is text of a few KB

enum class Kind { Missing, Device, Regular, Other };

Kind KindOf(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return Kind::Missing;
    if (S_ISBLK(st.st_mode) || S_ISCHR(st.st_mode)) return Kind::Device;
    return S_ISREG(st.st_mode) ? Kind::Regular : Kind::Other;
}

// The first field of a sheet line after its keyword: a quoted name or a word.
QString NameField(const QString& rest)
{
    const QString r = rest.trimmed();
    if (r.startsWith('"')) {
        const int end = r.indexOf('"', 1);
        return end > 0 ? r.mid(1, end - 1) : QString();
    }
    return r.section(' ', 0, 0, QString::SectionSkipEmpty);
}

bool DataFileProblem(const QString& sheet, const QString& name, QString* problem)
{
    const QString path = QFileInfo(name).isAbsolute() ? name : QFileInfo(sheet).dir().filePath(name);
    if (name.isEmpty()) *problem = "A FILE line names no file.";
    else if (KindOf(path) == Kind::Missing) *problem = "The file it names is missing: " + path;
    else if (KindOf(path) != Kind::Regular) *problem = "The file it names is not a regular file: " + path;
    else return false;
    return true;
}

bool CueProblem(const QString& sheet, const QStringList& lines, QString* problem)
{
    static const QRegularExpression indexLine("^INDEX\\s+(\\d{1,2})\\s+(\\d{1,3}):(\\d{1,2}):(\\d{1,2})\\s*$",
                                              QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression trackLine("^TRACK\\s+(\\d{1,2})\\s+\\S+\\s*$",
                                              QRegularExpression::CaseInsensitiveOption);
    int tracks = 0, lastTrack = 0, lastIndex = -1;
    bool hasFile = false, trackHasStart = true;
    long long lastSector = -1;  // the last INDEX position in the current FILE
    const auto fail = [&](const QString& text) {
        *problem = text;
        return true;
    };
    for (int n = 0; n < lines.size(); ++n) {
        const QString line = lines[n].trimmed();
        const QString keyword = line.section(' ', 0, 0).toUpper();
        const QString where = QString(" (line %1)").arg(n + 1);
        if (keyword == "FILE") {
            if (DataFileProblem(sheet, NameField(line.mid(4)), problem)) return true;
            hasFile = true;
            lastSector = -1;
        } else if (keyword == "TRACK") {
            const QRegularExpressionMatch m = trackLine.match(line);
            if (!m.hasMatch() || !hasFile) return fail("A TRACK line is not understood" + where + ".");
            if (!trackHasStart) return fail(QString("Track %1 has no INDEX 01 line.").arg(lastTrack));
            const int number = m.captured(1).toInt();
            if (number < 1 || number > 99 || number <= lastTrack)
                return fail("The track numbers are out of order" + where + ".");
            lastTrack = number;
            lastIndex = -1;
            trackHasStart = false;
            ++tracks;
        } else if (keyword == "INDEX") {
            const QRegularExpressionMatch m = indexLine.match(line);
            if (!m.hasMatch() || tracks == 0) return fail("An INDEX line is not understood" + where + ".");
            const int index = m.captured(1).toInt();
            const int seconds = m.captured(3).toInt(), frames = m.captured(4).toInt();
            if (seconds >= 60 || frames >= 75) return fail("An INDEX time is not a time on a disc" + where + ".");
            const long long sector = (m.captured(2).toLongLong() * 60 + seconds) * 75 + frames;
            if (index <= lastIndex || sector < lastSector)
                return fail(QString("The INDEX lines of track %1 are out of order").arg(lastTrack) + where + ".");
            lastIndex = index;
            lastSector = sector;
            if (index == 1) trackHasStart = true;
        }
    }
    if (tracks == 0) return fail("It lists no track.");
    if (!trackHasStart) return fail(QString("Track %1 has no INDEX 01 line.").arg(lastTrack));
    return false;
}

bool TocProblem(const QString& sheet, const QStringList& lines, QString* problem)
{
    static const QRegularExpression fileLine("^(?:FILE|AUDIOFILE|DATAFILE)\\s+\"([^\"]*)\"");
    for (const QString& line : lines) {
        const QRegularExpressionMatch m = fileLine.match(line.trimmed());
        if (m.hasMatch() && DataFileProblem(sheet, m.captured(1), problem)) return true;
    }
    return false;
}

}  // namespace

bool CheckCdSource(const QString& source, QString* problem)
{
    QString ignored;
    QString& why = problem ? *problem : ignored;
    switch (KindOf(source)) {
    case Kind::Missing: why = "It does not exist."; return false;
    case Kind::Device: return true;
    case Kind::Other: why = "It is not a regular file."; return false;
    case Kind::Regular: break;
    }
    const QString suffix = QFileInfo(source).suffix().toLower();
    if (suffix != "cue" && suffix != "toc") return true;  // NRG and other single-file images
    QFile file(source);
    if (file.size() > kMaxSheetBytes) {
        why = "It is too large for a CUE or TOC sheet.";
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        why = "It cannot be read.";
        return false;
    }
    const QStringList lines = QString::fromUtf8(file.read(kMaxSheetBytes)).split(QRegularExpression("\r\n|\n|\r"));
    return suffix == "cue" ? !CueProblem(source, lines, &why) : !TocProblem(source, lines, &why);
}

}  // namespace lvaudio
