// Version texts of the main program.
#include "version.h"

#include <QRegularExpression>
#include <QStringList>
#include <tuple>

namespace {

UpdateVersion fromFields(int major, int minor, int build)
{
    UpdateVersion v;
    v.major = major;
    v.minor = minor;
    v.build = build;
    // Rebuilt from the numbers, so "05.1.2" reads back as "5.1.2".
    v.text = QString("%1.%2.%3").arg(major).arg(minor).arg(build);
    // 5.0.25 gives 50025; fields above 99 overlap, so 1.100.0 and 2.0.0 both give 20000, and
    // comparisons go through versionNewer instead.
    v.number = major * 10000 + minor * 100 + build;
    return v;
}

}  // namespace

UpdateVersion versionParse(const QString& text)
{
    // "5.1" gives the default 0.0.9, while "5.1.x" gives 5.1.0.
    const QStringList fields = text.split('.');
    if (fields.size() < 3) return UpdateVersion();
    // A field that is not a number counts 0; fields past the third are ignored.
    return fromFields(fields[0].toInt(), fields[1].toInt(), fields[2].toInt());
}

bool versionFromServer(const QByteArray& body, UpdateVersion& out)
{
    static const QRegularExpression pattern("^([0-9]{1,4})\\.([0-9]{1,4})\\.([0-9]{1,4})$");
    // Trimming lets a trailing newline through; any other extra character fails the match.
    const QRegularExpressionMatch m = pattern.match(QString::fromLatin1(body.trimmed()));
    if (!m.hasMatch()) return false;
    out = fromFields(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    return true;
}

bool versionNewer(const UpdateVersion& offered, const UpdateVersion& installed)
{
    // Field by field, 1.100.0 is older than 2.0.0 although their numbers tie.
    return std::tie(offered.major, offered.minor, offered.build) >
           std::tie(installed.major, installed.minor, installed.build);
}
