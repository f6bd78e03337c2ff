/*
 * Implements CFilePath's path handling and its file-type tests, plus a trimmer that fits a name
 * stem into a UTF-8 byte budget. SetPath stores the path with "/" separators and caches its
 * length. Every Is...File test compares the lower-case text from GetSuffix, and the name getters
 * return "(unknown)" when the separator they need is missing.
 */
#include "filepath.h"

#include <QStringList>

namespace {
const QString kUnknown = QStringLiteral("(unknown)");

bool SuffixIn(const CFilePath& file, const QStringList& suffixes)
{
    return suffixes.contains(file.GetSuffix());
}
}  // namespace

void CFilePath::SetPath(const QString& newPath)
{
    path = newPath;
    path.replace('\\', '/');
    length = path.length();
}

QString CFilePath::GetSuffix() const
{
    const int dot = path.lastIndexOf('.');
    if (dot < 0) return kUnknown;
    return path.mid(dot + 1).toLower();
}

QString CFilePath::GetBaseName() const
{
    const int slash = path.lastIndexOf('/');
    const int dot = path.lastIndexOf('.');
    // A dot at index 0 also counts as no suffix. For example, "/song.mp3" gives slash 0 and dot 5,
    // so the result is mid(1, 4), which is "song".
    if (slash < 0 || dot <= 0) return kUnknown;
    if (dot < slash) return path.mid(slash + 1);  // the "." belongs to a folder name
    return path.mid(slash + 1, dot - slash - 1);
}

QString CFilePath::GetFileName() const
{
    const int slash = path.lastIndexOf('/');
    if (slash < 0) return kUnknown;
    return path.mid(slash + 1);
}

// "ac3" and "mkv" are opened as well: the audio layer decodes both.
bool CFilePath::IsAudioFile() const
{
    // "mp2" is in both this list and the video list, so such a file passes both tests.
    static const QStringList list{"wav", "mp3", "aac", "m4a", "mp2", "mp1", "aif", "aiff",
                                  "wma", "ogg", "cda", "flac", "mid", "ac3"};
    return SuffixIn(*this, list);
}

bool CFilePath::IsVideoFile() const
{
    static const QStringList list{"avi", "m4v", "mp4", "mp2", "mpg", "mov",
                                  "flv", "wmv", "rm",  "vob", "webm", "mkv"};
    return SuffixIn(*this, list);
}

bool CFilePath::IsWavFile() const { return GetSuffix() == "wav"; }
bool CFilePath::IsProjectFile() const { return GetSuffix() == "lvp"; }
bool CFilePath::IsPortableProjectFile() const { return GetSuffix() == "plj"; }
bool CFilePath::IsPlaylistFile() const { return GetSuffix() == "lpl"; }
bool CFilePath::IsWplFile() const { return GetSuffix() == "wpl"; }
bool CFilePath::IsItlFile() const { return GetSuffix() == "itl"; }
bool CFilePath::IsXmlFile() const { return GetSuffix() == "xml"; }

QString FitFileNameStem(const QString& stem, const QString& tail, int maxBytes)
{
    // Room is the byte budget left for the stem once the tail's UTF-8 size is taken off. For
    // example, maxBytes 10 with tail ".lvp" leaves 6; for the stem "abcdé", a to d use 4 and "é"
    // uses 2, so the whole stem fits. A tail already over budget gives an empty stem.
    int room = maxBytes - tail.toUtf8().size();
    QString out;
    for (int i = 0; i < stem.size();) {
        // One character: a surrogate pair stays whole.
        const int units = stem.at(i).isHighSurrogate() && i + 1 < stem.size() && stem.at(i + 1).isLowSurrogate() ? 2 : 1;
        const QString c = stem.mid(i, units);
        room -= c.toUtf8().size();
        // Stops at the first character that does not fit, so no later, shorter character is added
        // after it.
        if (room < 0) break;
        out += c;
        i += units;
    }
    return out;
}
