/*
 * Checks the raw configuration bytes before QSettings reads them, and reads single settings that
 * may hold bad values. RepairConfigurationFile moves aside a file that has zero bytes or is not
 * valid UTF-8. Otherwise it keeps a dated copy and rewrites the file without the lines that hold
 * an unclosed quote. IntSetting and TextSetting read gsettings and return the caller's fallback,
 * with a log line, when a value is unusable.
 */
#include "configurationcheck.h"

#include <QDateTime>
#include <QFile>
#include <QTextCodec>

#include "atomicfile.h"
#include "configuration.h"
#include "logging.h"
#include "regularfile.h"

bool ConfigurationTextReadable(const QByteArray& bytes)
{
    if (bytes.contains('\0')) return false;
    QTextCodec::ConverterState state;
    QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    // remainingChars counts a multi-byte character cut off at the end of the file, so a file that
    // stops in the middle of a character also counts as unreadable.
    return state.invalidChars == 0 && state.remainingChars == 0;
}

QList<int> StrayQuoteLines(const QByteArray& bytes)
{
    QList<int> stray;
    const QList<QByteArray> lines = bytes.split('\n');
    for (int n = 0; n < lines.size(); ++n) {
        const QByteArray line = lines[n].trimmed();
        const int equals = line.indexOf('=');
        // Comments, section headers and lines without '=' are skipped. Only the text after the
        // first '=' is scanned.
        if (line.startsWith(';') || line.startsWith('#') || line.startsWith('[') || equals < 0) continue;
        bool open = false;
        for (int i = equals + 1; i < line.size(); ++i) {
            // The skipped character keeps \" from toggling the state, so a="x\"y" stays closed,
            // while a="b is reported.
            if (line[i] == '\\') ++i;  // an escaped character, perhaps a quote
            else if (line[i] == '"') open = !open;
        }
        if (open) stray << n;
    }
    return stray;
}

namespace {
// "<path>.broken-<date-time>", with a number added when that name is taken.
QString BrokenCopyName(const QString& path)
{
    const QString stamp = QDateTime::currentDateTime().toString("yyyyMMdd-hhmmss");
    QString name = path + ".broken-" + stamp;
    // A second name taken within the same second becomes "<path>.broken-<stamp>-2", then -3, and
    // so on.
    for (int n = 2; QFile::exists(name); ++n) name = QStringLiteral("%1.broken-%2-%3").arg(path, stamp).arg(n);
    return name;
}
}  // namespace

QString MoveConfigurationAside(const QString& path)
{
    const QString target = BrokenCopyName(path);
    if (!QFile::rename(path, target)) {
        LV_ERRORV("Could not move the damaged configuration aside", path);
        return QString();
    }
    LV_DEBUGV("Damaged configuration kept as", target);
    return target;
}

namespace {
// Keeps a copy of the original beside it, then writes the file without the
// given lines. Returns the copy's path (empty when nothing could be done).
QString DropLines(const QString& path, const QByteArray& bytes, const QList<int>& drop)
{
    QList<QByteArray> lines = bytes.split('\n');
    // Removes from the last index to the first so that the earlier indexes stay valid. This relies
    // on drop being in ascending order, as StrayQuoteLines gives it.
    for (int i = drop.size() - 1; i >= 0; --i) {
        LV_ERRORV("Setting with an unclosed quote ignored", QString::fromUtf8(lines[drop[i]].trimmed()));
        lines.removeAt(drop[i]);
    }
    const QString copy = BrokenCopyName(path);
    // The original is copied before the rewrite, so a failed copy leaves the file untouched.
    if (!QFile::copy(path, copy)) return QString();
    AtomicFile out(path);
    const QByteArray repaired = lines.join('\n');
    if (!out.open(QIODevice::WriteOnly) || out.write(repaired) != repaired.size() || !out.commit()) {
        LV_ERRORV("Could not write the repaired configuration", path);
        return QString();
    }
    return copy;
}
}  // namespace

QString RepairConfigurationFile(const QString& path, bool* unreadable)
{
    *unreadable = false;
    if (KindOfFile(path) == FileKind::Missing) return QString();
    // A FIFO or device in its place is not waited on: it counts as unreadable.
    QByteArray bytes;
    const bool readError = !ReadRegularFile(path, &bytes);
    if (readError || !ConfigurationTextReadable(bytes)) {
        *unreadable = true;
        return MoveConfigurationAside(path);
    }
    const QList<int> stray = StrayQuoteLines(bytes);
    // When no stray lines are found, the file is left as it is and empty text is returned.
    return stray.isEmpty() ? QString() : DropLines(path, bytes, stray);
}

int IntSetting(const QString& key, int fallback, int min, int max)
{
    // A missing key returns the fallback without a log line. Only a present but unusable value is
    // logged; for example, "abc" or 500 with max 300.
    if (!gsettings || !gsettings->contains(key)) return fallback;
    const QString text = gsettings->value(key).toString().trimmed();
    bool ok = false;
    const int value = text.toInt(&ok);
    if (ok && value >= min && value <= max) return value;
    LV_ERRORV("Setting not usable, default taken", key + "=" + text);
    return fallback;
}

QString TextSetting(const QString& key, const QString& fallback)
{
    // Trimmed first, so a value of only spaces counts as empty.
    const QString text = gsettings ? gsettings->value(key).toString().trimmed() : QString();
    if (!text.isEmpty()) return text;
    LV_ERRORV("Setting empty, default taken", key);
    return fallback;
}
