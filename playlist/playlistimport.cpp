/*
 * Reads foreign playlists into paths or file URLs without deciding which entries to keep. An
 * iTunes library goes through a streaming state machine that first maps track ids to locations,
 * then turns each kept playlist's items into local-file URLs. A Windows Media playlist goes to
 * ReadMediaSources with its element chain, and both XML readers hold one mutex for the whole read.
 * Plain path lists are read a block at a time by readItlFile, which cuts lines with LineCutter,
 * decodes them by byte-order mark or line by line, and stops at a size, count or cancel limit.
 */
#include "playlistimport.h"

#include "playlisthandler.h"
#include "regularfile.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QTextCodec>
#include <QXmlStreamReader>

#include <memory>

// A playlist whose name matches one of these exactly is dropped by ParseITunesPlist after its
// items are read.
const QStringList ITunesSpecialPlaylistNames{
    "Library",    "Music",     "Movies",     "Films",        "TV Shows", "TV Programmes",
    "Podcasts",   "Books",     "Purchased",  "Genius",       "iTunes DJ", "Audiobooks",
    "Music Videos", "Rentals", "Home Videos", "iTunes U",    "PDFs",     "####!####"};

namespace {

QMutex& ReaderLock()
{
    // A function-local static, made on first use; readItlFile does not take it.
    static QMutex lock;
    return lock;
}

}  // namespace

QList<ITunesPlaylist> ParseITunesPlist(QIODevice* device, QString* error)
{
    // The state follows the nesting: the Tracks dict, one track dict, the Playlists array, one
    // playlist dict, its items array, one item dict. Each end tag of the matching kind steps back
    // out one level.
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
            // A key's text is consumed here together with its end tag. The next start element is
            // therefore that key's value, and lastKey tells what it means.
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
                // A track's first Track ID waits for its Location. A Location with no id before it
                // in the same track is dropped, and the id is cleared after use and at the track's
                // end.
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
                // Only the first Name opens a playlist. A playlist without a Name collects no
                // items and is not kept.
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
                // Ids are looked up in the map built so far, so tracks listed after the playlists
                // are not found. An unknown id gives an empty location and so an empty URL, which
                // takeEntry drops.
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
    // An XML error keeps the playlists collected before it.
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
    QFile file;
    // An unopened file leaves status->opened false and returns nothing.
    if (!OpenRegularFile(file, path)) return items;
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

namespace {

// Cuts a stream of text (bytes or characters) into its non-empty lines, a
// block at a time, keeping only the unfinished last line between blocks. A
// line longer than any path is skipped whole, so memory stays bounded
// whatever the file holds.
template <typename Text>
class LineCutter {
public:
    // Calls take(line) for each line the block finishes; take returns false to stop.
    template <typename Take>
    bool feed(const Text& block, bool atEnd, Take take)
    {
        // Trace with "ab\r\ncd" and atEnd false: "ab" is taken at "\r", the empty line between
        // "\r" and "\n" is dropped, and "cd" waits in pending. A later call with an empty block
        // and atEnd set takes "cd".
        int begin = 0;
        const int size = block.size();
        while (begin < size || atEnd) {
            int end = begin;
            while (end < size && block.at(end) != '\n' && block.at(end) != '\r') ++end;
            if (end == size && !atEnd) {  // the line goes on in the next block
                if (!skipping) pending += block.mid(begin);
                // Once pending passes the limit, the rest of that line is not stored. At the
                // line's end it is discarded and skipping resets.
                if (pending.size() > kMaxPathLineLength) skipThisLine();
                return true;
            }
            if (!skipping) pending += block.mid(begin, end - begin);
            const bool whole = !skipping;
            skipping = false;
            const Text line = pending;
            pending.clear();
            // A false from take stops this block and the whole read.
            if (whole && !line.isEmpty() && line.size() <= kMaxPathLineLength && !take(line)) return false;
            begin = end + 1;
            // At the end of the data the last line has already been taken; the break ends the loop
            // that atEnd would otherwise keep running.
            if (end == size) break;
        }
        return true;
    }

private:
    void skipThisLine()
    {
        skipping = true;
        pending.clear();
    }
    Text pending;
    bool skipping = false;
};

// 256 KiB per read, which together with the line limit bounds memory.
constexpr qint64 kPathListBlock = 256 * 1024;

// A line of a list without a byte-order mark: UTF-8, else Latin-1.
QString DecodePlainLine(const QByteArray& bytes)
{
    static QTextCodec* const utf8 = QTextCodec::codecForName("UTF-8");
    QTextCodec::ConverterState state;
    const QString text = utf8->toUnicode(bytes.constData(), bytes.size(), &state);
    // Decided line by line: the bytes 63 61 66 E9 are not valid UTF-8, so they come back as
    // Latin-1 "café".
    return state.invalidChars > 0 ? QString::fromLatin1(bytes) : text;
}

}  // namespace

QStringList LorvanePlaylistHandler::readItlFile(const QString& path, PlaylistReadStatus* status,
                                                const std::function<bool(qint64, qint64)>& progress)
{
    QFile file;
    if (!OpenRegularFile(file, path)) return {};
    if (status) status->opened = true;
    const qint64 total = file.size();
    if (total > kMaxPathListBytes) {
        // kMaxPathListBytes >> 20 gives 64 for the message.
        if (status) status->error = QString("the file is larger than %1 MB").arg(kMaxPathListBytes >> 20);
        return {};
    }
    // A byte-order mark names the encoding of the whole list.
    QTextCodec* marked = QTextCodec::codecForUtfText(file.peek(4), nullptr);
    // With a mark, whole blocks are decoded first by a decoder that keeps state across blocks,
    // because cutting UTF-16 bytes at "\n" would split characters. Without a mark, bytes are cut
    // first and each finished line is decoded, so a UTF-8 sequence split between blocks is joined
    // again before decoding.
    std::unique_ptr<QTextDecoder> decoder(marked ? marked->makeDecoder() : nullptr);
    LineCutter<QString> markedLines;
    LineCutter<QByteArray> plainLines;
    QStringList lines;
    bool full = false;
    const auto takeText = [&](const QString& line) {
        // The 10001st line sets full and stops the read, so a list of exactly 10000 lines gets no
        // message.
        if (lines.size() == kMaxPathListEntries) {
            full = true;
            return false;
        }
        lines << line;
        return true;
    };
    const auto takeBytes = [&](const QByteArray& line) { return takeText(DecodePlainLine(line)); };
    bool first = true;
    for (qint64 done = 0;;) {
        const QByteArray block = file.read(kPathListBlock);
        done += qMax<qint64>(0, block.size());
        // An empty read marks the end, and this last feed takes a final line that has no line
        // break.
        const bool atEnd = block.size() <= 0;
        bool more = true;
        if (decoder) {
            QString text = decoder->toUnicode(block);
            if (first && text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
            first = false;
            more = markedLines.feed(text, atEnd, takeText);
        } else {
            more = plainLines.feed(block, atEnd, takeBytes);
        }
        if (!more || atEnd) break;
        // progress is asked after every block but the last. A false answer keeps the lines read so
        // far.
        if (progress && !progress(done, total)) {
            if (status) status->error = "the reading was cancelled";
            return lines;
        }
    }
    if (full && status) status->error = QString("only the first %1 entries were read").arg(kMaxPathListEntries);
    return lines;
}
