// Temporary files of this program beside the files it writes (".lvsave-",
// ".lvexport-", ".lvpart-" or ".lvrip-", eight hexadecimal digits and the
// suffix of the file they stand for; one definition in heldtemporary.cpp
// names them and tells them when they are swept): a writer holds
// an advisory lock (flock) on its temporary file as long as it writes it and
// until the file has taken its place or is removed. A temporary file that no
// process holds was left by a writer that died (killed, a power loss) and is
// removed by the next writer into that folder, or at start. Files of other
// names are never touched.
//
// Names in a shared folder that must not be taken twice (the project's audio
// copy, recording takes, kept rips) are claimed exclusively when written:
// ClaimFreeName tries one number after another until a claim succeeds.
#pragma once

#include <QString>

#include <functional>

class HeldTemporary {
public:
    HeldTemporary() = default;
    ~HeldTemporary();  // gives the lock up; the file stays unless removed
    HeldTemporary(const HeldTemporary&) = delete;
    HeldTemporary& operator=(const HeldTemporary&) = delete;

    // Creates a new empty file in `folder`, named `prefix` (one of the names
    // above), eight random hexadecimal digits and `suffix` (".wav"; what a
    // suffix may hold of letters, digits, "_", "-" and "~" is kept), and
    // holds it. Stale temporary files of the folder are removed first. false
    // (with errno set) when none can be made.
    bool create(const QString& folder, const QString& prefix, const QString& suffix);
    // A second name (hard link) for `existing` beside it, held like a new file.
    bool link(const QString& existing, const QString& prefix);
    QString path() const { return path_; }
    bool held() const { return fd_ >= 0; }
    int fd() const { return fd_; }  // open for writing after create()
    // Everything written to the file reaches the disk, then it takes
    // `target`'s place (a file there is replaced) and is no temporary any
    // more. false (errno set): the temporary stays, held.
    bool commit(const QString& target);
    // The same, but the file takes `name` only when no file has it (claimed
    // exclusively): 0, EEXIST when the name is taken, or the error.
    int claimAs(const QString& name);
    // The file takes the first of nameOf(first), nameOf(first + 1), ...
    // that no file has; the name taken, or empty (errno set).
    QString commitUnderFreeName(int first, const std::function<QString(int)>& nameOf);
    // The file is no temporary any more (renamed into place): the lock goes,
    // the name is forgotten.
    void release();
    // Removes the file (when still there) and gives the lock up.
    void remove();

private:
    bool claim(const std::function<int(const QString& name)>& make, const QString& folder, const QString& prefix,
               const QString& suffix);
    QString path_;
    int fd_ = -1;
};

// Removes the regular file at `path` when no writer holds it (the lock a
// writer keeps on a file it is putting in place), and only while the name
// still leads to the file of that device and inode and, when `changedNs` is
// given, whose inode last changed then (its ctime in nanoseconds: a file
// written into since, or made anew at a freed inode number, is another);
// nothing but a regular file is opened. Returns whether it was removed.
bool RemoveUnheldFile(const QString& path, quint64 device, quint64 inode, qint64 changedNs = -1);

// The same checks, and `act` (which returns whether it did its part) is done
// instead of the removal, while the file is held: whether it was done.
bool ActOnUnheldFile(const QString& path, quint64 device, quint64 inode, qint64 changedNs,
                     const std::function<bool()>& act);

// True for a file name of this program's temporary files (the names made
// here and swept as stale when no process holds them).
bool IsProgramTemporaryName(const QString& fileName);

// Removes the temporary files of this program's naming in `folder` that no
// process holds; returns how many were removed. Only regular files are
// opened (a FIFO or device of such a name is left alone).
int RemoveStaleTemporaries(const QString& folder);

// The outcome of one claim of a name: 0 when the name is now the caller's,
// EEXIST when somebody has it, otherwise the error that stops the claiming.
using NameClaim = std::function<int(const QString& name)>;

// Claims the first of nameOf(first), nameOf(first + 1), ... (until nameOf
// gives an empty name) with `claim`; returns the name claimed, or an empty
// name with *error set (EEXIST when all were taken).
QString ClaimFreeName(int first, const std::function<QString(int)>& nameOf, const NameClaim& claim,
                      int* error = nullptr);

// A claim that creates the file, empty, when no file has the name.
int CreateNewFile(const QString& name);
