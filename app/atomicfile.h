// Replacing a file the user keeps (a project, its audio copy, a playlist, a
// CSV file, a portable project...): the new content goes to a temporary file
// in the same folder, every write, the flush to the disk and the close are
// checked, and only a complete file is renamed over the old one. Any failure
// leaves the old file as it was and removes the temporary file; failure()
// tells which step failed and why, so that a message can name the cause.
// The temporary file is held while it is written (heldtemporary.h), and
// what killed writers left in the folder is removed when a write begins.
//
// QSaveFile is not used for this: on a full disk it can report success for
// a buffered write that never reached the disk and rename an empty file over
// the old one. Its temporary name (the file's own name and six characters)
// also does not fit beside a name of 250 bytes or more.
//
// Not thread-safe per object; any thread may use its own objects.
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <functional>

#include "heldtemporary.h"

// The step of a replacement that failed.
// Read: the content to be written (a file being copied) could not be read.
enum class FileWriteStep { None, Create, Read, Write, Flush, Close, Rename };

struct FileWriteFailure {
    FileWriteStep step = FileWriteStep::None;
    int error = 0;   // the system's error number (errno)
    QString path;    // the file that was to be written (Read: the one being read)
    bool failed() const { return step != FileWriteStep::None; }
};

class AtomicFile : public QIODevice {
    Q_OBJECT
public:
    explicit AtomicFile(const QString& path, QObject* parent = nullptr);
    ~AtomicFile() override;  // a file not committed is discarded

    QString fileName() const { return target_; }

    // Creates the temporary file beside the target (WriteOnly; Text is
    // accepted and changes nothing here).
    bool open(OpenMode mode) override;
    void close() override;  // discards, as cancelWriting()
    // A header written at the start once the rest is known: seek back and
    // write over what was written.
    bool seek(qint64 position) override;

    // Everything written reaches the disk and the temporary file is closed;
    // the target is not touched yet. false: the failure is recorded and the
    // temporary file removed.
    bool finish();
    // finish(), then the complete file takes the target's place. false: the
    // target is as it was and nothing is left behind.
    bool commit();
    // finish(), then the complete file takes the first of nameOf(first),
    // nameOf(first + 1), ... that no file has (claimed exclusively, so two
    // writers never take one name); nothing is written over. Returns the
    // name taken, empty on failure (nothing is left behind then).
    QString commitUnderFreeName(int first, const std::function<QString(int)>& nameOf);
    // Drops what was written; the target stays as it was.
    void cancelWriting();

    const FileWriteFailure& failure() const { return failure_; }
    // Records a failure of this file's replacement and discards what was
    // written; returns false. `path` names another file than the target (the
    // source of a failed read).
    bool fail(FileWriteStep step, int error, const QString& path = QString());

    // Tests: called before each step (and before every write) with the step
    // and the target path; a non-zero result is taken as the error number
    // that step fails with. Returns the injector installed before.
    using FaultInjector = std::function<int(FileWriteStep step, const QString& path)>;
    static FaultInjector setFaultInjector(FaultInjector injector);

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 length) override;

private:
    bool createTemporary();
    bool flushBuffer();
    bool writeAll(const char* data, qint64 length);
    void removeTemporary();
    int claimName(const QString& name);

    QString target_;     // the file to replace (a symbolic link's target)
    HeldTemporary temporary_;  // held while it is written, until it takes its place
    int fd_ = -1;
    QByteArray buffer_;
    bool finished_ = false;
    FileWriteFailure failure_;
};

// Writes `bytes` as the whole new content of `path` through an AtomicFile.
bool WriteFileAtomically(const QString& path, const QByteArray& bytes, FileWriteFailure* failure = nullptr);

// Writes the whole content of the file `from` into `out` (open), in blocks;
// a failed read counts as a failed write (with the reading's error number).
// The caller finishes or commits `out`.
bool CopyFileInto(const QString& from, AtomicFile& out);

// Copies the file `from` over `to` through an AtomicFile.
bool CopyFileAtomically(const QString& from, const QString& to, FileWriteFailure* failure = nullptr);

// The longest file name (in bytes) that the file system of `folder` takes;
// 255 when it does not say.
int MaxFileNameBytes(const QString& folder);
