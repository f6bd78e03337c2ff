#include "writer.h"

#include "contentiterator.h"
#include "logging.h"

#include <QFile>
#include <QFileInfo>
#include <QTextCodec>
#include <QTextStream>

namespace CsvIo {
namespace {

// Callers have checked the path and the table.

// Streams every chunk into an open device; false when a write fails.
bool writeChunks(QIODevice& device, ContentIterator& content, QTextCodec* codec)
{
    QTextStream stream(&device);
    stream.setCodec(codec);
    stream.setGenerateByteOrderMark(false);
    while (content.hasNext()) {
        stream << content.getNext();
        stream.flush();
        if (stream.status() != QTextStream::Ok) return false;
    }
    return true;
}

bool appendToFile(const QString& path, ContentIterator& content, QTextCodec* codec)
{
    QFile file(path);
    if (!file.open(QIODevice::Append | QIODevice::Text)) {
        LV_ERRORV("Can't open file", path);
        return false;
    }
    const bool ok = writeChunks(file, content, codec) && file.flush();
    file.close();
    if (!ok) LV_ERRORV("Failed to write file", path);
    return ok;
}

// The new text goes to a temporary file beside the target, which replaces
// the target only once it is complete: a failure leaves the old file as it was.
bool overwriteFile(const QString& path, ContentIterator& content, QTextCodec* codec, FileWriteFailure* failure)
{
    AtomicFile file(path);
    const bool ok = file.open(QIODevice::WriteOnly) && writeChunks(file, content, codec) && file.commit();
    if (!ok) {
        LV_ERRORV("Failed to write file", path + ": " + file.errorString());
        if (failure) *failure = file.failure();
    }
    return ok;
}

}  // namespace

bool Writer::write(const QString& path, const AbstractData& data, const QString& separator,
                   const QString& textDelimiter, WriteMode mode, const QStringList& header,
                   const QStringList& footer, QTextCodec* codec, FileWriteFailure* failure)
{
    if (path.isEmpty()) {
        LV_ERROR("Empty path to file");
        return false;
    }
    if (data.isEmpty()) {
        LV_ERROR("Empty data");
        return false;
    }
    if (!CheckFile(path, false)) {
        LV_ERROR(QString("Wrong file path/name: %1").arg(path));
        return false;
    }
    if (!codec) codec = QTextCodec::codecForName("UTF-8");
    ContentIterator content(data, separator, textDelimiter, header, footer);
    return mode == WriteMode::Append ? appendToFile(path, content, codec)
                                     : overwriteFile(path, content, codec, failure);
}

}  // namespace CsvIo
