#include "playlistfile.h"

#include <QBuffer>
#include <QFile>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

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
    xml.writeEmptyElement("head");
    if (paths.isEmpty()) {
        xml.writeEmptyElement("body");
    } else {
        xml.writeStartElement("body");
        for (const QString& path : paths) {
            xml.writeEmptyElement("media");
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
    QSaveFile file(filePath);
    const QByteArray bytes = LVPlaylistBytes(paths);
    const bool ok = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
    if (!ok && error) *error = file.errorString();
    return ok;
}

QStringList ReadLVPlaylist(const QString& filePath, PlaylistReadStatus* status)
{
    QStringList entries;
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) return entries;
    if (status) status->opened = true;
    enum class State { Outside, Root, Head, Body } state = State::Outside;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd() && !xml.hasError()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        const QStringRef name = xml.name();
        if (token == QXmlStreamReader::StartElement) {
            if (state == State::Outside && name == QLatin1String("lpl")) state = State::Root;
            else if (state == State::Root && name == QLatin1String("head")) state = State::Head;
            else if (state == State::Root && name == QLatin1String("body")) state = State::Body;
            else if (state == State::Body && name == QLatin1String("media"))
                for (const QXmlStreamAttribute& a : xml.attributes())
                    if (a.name() == QLatin1String("src")) entries << a.value().toString();
        } else if (token == QXmlStreamReader::EndElement) {
            if (state == State::Head && name == QLatin1String("head")) state = State::Root;
            else if (state == State::Body && name == QLatin1String("body")) state = State::Root;
        }
    }
    if (xml.hasError() && status)
        status->error = QString("line %1: %2").arg(xml.lineNumber()).arg(xml.errorString());
    return entries;
}

bool IsStorablePlaylistEntry(const QString& path)
{
    for (const QChar c : path)
        if (c.unicode() < 0x20 && c != '\t' && c != '\n' && c != '\r') return false;
    return true;
}
