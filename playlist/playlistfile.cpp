/*
 * Writes and reads playlists in the lpl XML form. LVPlaylistBytes builds the document, and
 * WriteLVPlaylistBytes stores it in one atomic write. ReadLVPlaylist reads it back through
 * ReadMediaSources, which collects media src attributes found under a given nesting of elements.
 * IsStorablePlaylistEntry tells whether a path can be written into such a file and read back
 * unchanged.
 */
#include "playlistfile.h"

#include <QBuffer>
#include <QFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include "atomicfile.h"
#include "regularfile.h"
#include "writefailure.h"

QByteArray LVPlaylistBytes(const QStringList& paths)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter xml(&buffer);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(4);
    xml.writeStartDocument();
    xml.writeStartElement("lpl");
    // The head is always written empty, and the reader ignores anything inside a head.
    xml.writeEmptyElement("head");
    if (paths.isEmpty()) {
        xml.writeEmptyElement("body");
    } else {
        xml.writeStartElement("body");
        for (const QString& path : paths) {
            xml.writeEmptyElement("media");
            // The attribute goes onto the empty element just written, giving one <media
            // src="..."/> per path.
            xml.writeAttribute("src", path);
        }
        xml.writeEndElement();
    }
    // Not writeEndDocument: that would end the file with a line feed.
    xml.writeEndElement();
    return bytes;
}

bool WriteLVPlaylistBytes(const QStringList& paths, const QString& filePath, QString* error)
{
    FileWriteFailure failure;
    const bool ok = WriteFileAtomically(filePath, LVPlaylistBytes(paths), &failure);
    // On success, or when error is null, *error is left as it was.
    if (!ok && error) *error = WriteFailureReason(failure);
    return ok;
}

QString XmlErrorText(const QXmlStreamReader& xml)
{
    return QString("line %1: %2").arg(xml.lineNumber()).arg(xml.errorString());
}

QStringList ReadMediaSources(const QString& path, const MediaDocumentShape& shape, PlaylistReadStatus* status)
{
    QStringList sources;
    QFile file;
    // A file that cannot be opened gives an empty list and leaves status untouched.
    if (!OpenRegularFile(file, path)) return sources;
    if (status) status->opened = true;
    const int innermost = shape.containers.size();
    int depth = -1;  // -1 outside the root, 0 in the root, n in the n-th container
    bool inHead = false;
    QXmlStreamReader xml(&file);
    // The loop stops at the first parse error, and the sources read before it are kept.
    while (!xml.atEnd() && !xml.hasError()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        const QStringRef name = xml.name();
        if (token == QXmlStreamReader::StartElement) {
            if (depth < 0 && name == QLatin1String(shape.root)) {
                depth = 0;
            } else if (depth == 0 && !inHead && name == QLatin1String("head")) {
                inHead = true;
            } else if (depth >= 0 && !inHead && depth < innermost && name == shape.containers[depth]) {
                ++depth;
            } else if (depth == innermost && name == QLatin1String("media")) {
                for (const QXmlStreamAttribute& a : xml.attributes())
                    if (a.name() == QLatin1String("src")) sources << a.value().toString();
            }
        } else if (token == QXmlStreamReader::EndElement) {
            if (inHead && name == QLatin1String("head")) inHead = false;
            else if (depth > 0 && name == shape.containers[depth - 1] && (depth < innermost || shape.lastCloses))
                --depth;
        }
    }
    if (xml.hasError() && status) status->error = XmlErrorText(xml);
    return sources;
}

QStringList ReadLVPlaylist(const QString& filePath, PlaylistReadStatus* status)
{
    // The root is lpl with the single container body, matching what LVPlaylistBytes writes.
    return ReadMediaSources(filePath, {"lpl", {"body"}, true}, status);
}

bool IsStorablePlaylistEntry(const QString& path)
{
    for (int i = 0; i < path.size(); ++i) {
        const QChar c = path[i];
        // XML cannot hold control characters other than tab, line feed and carriage return.
        if (c.unicode() < 0x20 && c != '\t' && c != '\n' && c != '\r') return false;
        // Neither XML nor its character references can hold U+FFFE and
        // U+FFFF: the playlist file would end at such an entry when read back.
        if (c.unicode() == 0xFFFE || c.unicode() == 0xFFFF) return false;
        // A surrogate must be half of a pair.
        if (c.isHighSurrogate() && (i + 1 >= path.size() || !path[i + 1].isLowSurrogate())) return false;
        if (c.isLowSurrogate() && (i == 0 || !path[i - 1].isHighSurrogate())) return false;
    }
    return true;
}
