#include "playlistimport.h"

#include "playlisthandler.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QTextCodec>
#include <QXmlStreamReader>

const QStringList ITunesSpecialPlaylistNames{
    "Library",    "Music",     "Movies",     "Films",        "TV Shows", "TV Programmes",
    "Podcasts",   "Books",     "Purchased",  "Genius",       "iTunes DJ", "Audiobooks",
    "Music Videos", "Rentals", "Home Videos", "iTunes U",    "PDFs",     "####!####"};

namespace {

QMutex& ReaderLock()
{
    static QMutex lock;
    return lock;
}

}  // namespace

QList<ITunesPlaylist> ParseITunesPlist(QIODevice* device, QString* error)
{
    enum class State { Top, Tracks, Track, Playlists, Playlist, Items, Item } state = State::Top;
    QList<ITunesPlaylist> result;
    QHash<QString, QString> locations;  // track id -> location
    QString lastKey, pendingId;
    bool open = false;
    ITunesPlaylist current;
    QXmlStreamReader xml(device);
    while (!xml.atEnd() && !xml.hasError()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const QString name = xml.name().toString();
            if (name == "key") {
                lastKey = xml.readElementText();
                continue;
            }
            switch (state) {
            case State::Top:
                if (name == "dict" && lastKey == "Tracks") state = State::Tracks;
                else if (name == "array" && lastKey == "Playlists") state = State::Playlists;
                break;
            case State::Tracks:
                if (name == "dict") state = State::Track;
                break;
            case State::Track:
                if (lastKey == "Track ID") {
                    const QString id = xml.readElementText();
                    if (pendingId.isEmpty()) pendingId = id;
                } else if (lastKey == "Location") {
                    const QString location = xml.readElementText();
                    if (!pendingId.isEmpty()) locations.insert(pendingId, location);
                    pendingId.clear();
                }
                break;
            case State::Playlists:
                if (name == "dict") state = State::Playlist;
                break;
            case State::Playlist:
                if (lastKey == "Name") {
                    if (!open) {
                        open = true;
                        current = ITunesPlaylist{xml.readElementText(), {}};
                    }
                } else if (name == "array" && lastKey == "Playlist Items") {
                    state = State::Items;
                }
                break;
            case State::Items:
                if (name == "dict") state = State::Item;
                break;
            case State::Item:
                if (lastKey == "Track ID" && open)
                    current.items << ITunesLocationToLocalPath(locations.value(xml.readElementText()));
                break;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            const QStringRef name = xml.name();
            if (state == State::Tracks && name == QLatin1String("dict")) {
                state = State::Top;
            } else if (state == State::Track && name == QLatin1String("dict")) {
                state = State::Tracks;
                pendingId.clear();
            } else if (state == State::Playlists && name == QLatin1String("array")) {
                state = State::Top;
            } else if (state == State::Playlist && name == QLatin1String("dict")) {
                state = State::Playlists;
                if (open && !ITunesSpecialPlaylistNames.contains(current.name)) result << current;
                open = false;
            } else if (state == State::Items && name == QLatin1String("array")) {
                state = State::Playlist;
            } else if (state == State::Item && name == QLatin1String("dict")) {
                state = State::Items;
            }
        }
    }
    if (xml.hasError() && error) *error = XmlErrorText(xml);
    return result;
}

QUrl ITunesLocationToLocalPath(const QString& location)
{
    QString text = location;
    text.remove("file://localhost");
    text.remove("file://");
    return QUrl::fromLocalFile(QUrl::fromPercentEncoding(text.toUtf8()));
}

QList<QUrl> ReadITunesLibraryPlaylists(const QString& path, PlaylistReadStatus* status)
{
    QMutexLocker locker(&ReaderLock());
    QList<QUrl> items;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return items;
    if (status) status->opened = true;
    QString error;
    for (const ITunesPlaylist& list : ParseITunesPlist(&file, &error)) items += list.items;
    if (status) status->error = error;
    return items;
}

QStringList ReadWplPlaylistFile(const QString& path, PlaylistReadStatus* status)
{
    QMutexLocker locker(&ReaderLock());
    // The sequence has no way out: media after its end tag count too.
    return ReadMediaSources(path, {"smil", {"body", "seq"}, false}, status);
}

QStringList LorvanePlaylistHandler::readItlFile(const QString& path, PlaylistReadStatus* status)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    if (status) status->opened = true;
    if (file.size() > kMaxPathListBytes) {
        if (status) status->error = QString("the file is larger than %1 MB").arg(kMaxPathListBytes >> 20);
        return {};
    }
    const QByteArray bytes = file.readAll();
    QTextCodec* utf8 = QTextCodec::codecForName("UTF-8");
    QTextCodec* codec = QTextCodec::codecForUtfText(bytes, nullptr);
    QString text;
    if (codec) {
        text = codec->toUnicode(bytes);
        if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    } else {
        QTextCodec::ConverterState state;
        text = utf8->toUnicode(bytes.constData(), bytes.size(), &state);
        if (state.invalidChars > 0) text = QString::fromLatin1(bytes);
    }
    return PathListLines(text, status);
}

QStringList PathListLines(const QString& text, PlaylistReadStatus* status)
{
    // Scanned in place, one line at a time: a huge list of tiny lines costs
    // no more than the entries kept, and no more than kMaxPathListEntries are.
    QStringList lines;
    const int size = text.size();
    for (int begin = 0; begin < size;) {
        int end = begin;
        while (end < size && text[end] != QLatin1Char('\n') && text[end] != QLatin1Char('\r')) ++end;
        if (end > begin) {
            if (lines.size() == kMaxPathListEntries) {
                if (status) status->error = QString("only the first %1 entries were read").arg(kMaxPathListEntries);
                break;
            }
            lines << text.mid(begin, end - begin);
        }
        begin = end + 1;
    }
    return lines;
}
