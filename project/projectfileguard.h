// What a window knows of its project file on disk: the content it read or
// wrote there last, so that a save can tell whether another window or
// program changed the file since, and how many loops the file held that the
// window could not take (over the loop limit, overlapping), so that a save
// does not drop them without a question; nor a file that a later version of
// the program wrote.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

#include "audiocopies.h"
#include "looprecord.h"

// Why loops of a project file were left out when it was opened.
struct LoopsLeftOut {
    int inFile = 0;       // the loops the file held
    int overLimit = 0;    // the store was full (MaxLoopCount)
    int overlapping = 0;  // inside, over or too close to another loop
    int invalid = 0;      // positions or values no loop can have
    int count() const { return overLimit + overlapping + invalid; }
    // Counts one loop the store refused; `storeCount` is the number of
    // loops the store held when it refused.
    void refused(const LoopRecord& loop, int storeCount);
};

// The answer to a question before a save replaces the project file: write
// it, save under another name instead, or save nothing.
enum class ReplaceAnswer { Go, OtherName, Cancel };

// What the last look right before a replacement found, when a save asks
// again: nothing yet; the file changed since the save decided to replace it;
// another program held the lock of replacing a project file of its folder
// past the wait (projectreplacelock.h), the file unchanged.
enum class LastLook { None, Changed, GuardBusy };

// The message shown when a project opened with loops left out.
QString LoopsLeftOutText(const LoopsLeftOut& left, const QString& projectPath);

// The version named in the project file at path ("6.0") when a later program
// wrote it, so that a save by this one would drop what it does not know;
// empty for a file of this version or older, or one that cannot be read.
QString NewerProjectVersion(const QString& path);

// The words for a file that a save or an unpack would replace and that is
// no Lorvane project: the file replaced (a link's target, with the link).
QString NotAProjectText(const QString& path);

// The project file as a save saw it when it decided to replace it, so that
// it can look right before the replacement whether the file changed since
// (another window's save put another file there, a program wrote into it).
class SeenProjectFile {
public:
    explicit SeenProjectFile(const QString& path);
    // Another file or other content is there now, or a file where there was
    // none. A file that is gone counts as unchanged (nothing of it is lost),
    // and so does the same content written anew.
    bool changedSince() const;

private:
    QString path_;
    FileIdentity file_;  // not valid when there was none
    QByteArray hash_;    // of its content; empty when it could not be read
};

// Tests: called with the project file's path when a save has written the
// song's copy and is about to make its last look at the project file and
// replace it. Returns the hook installed before.
using ProjectReplaceHook = std::function<void(const QString& projectPath)>;
ProjectReplaceHook SetProjectReplaceHook(ProjectReplaceHook hook);
// The save's call of the hook.
void RunProjectReplaceHook(const QString& projectPath);

class ProjectFileGuard {
public:
    // The window read or wrote these bytes as the file at path.
    void remember(const QString& path, const QByteArray& bytes);
    // Reads the file at path as it is now and remembers it.
    void rememberFile(const QString& path);
    void forget();
    // The file at path is the remembered one and its content differs from
    // what the window read or wrote (a file that is gone counts as changed
    // only when it is back with other content).
    bool changedOnDisk(const QString& path) const;
    // The file at path is the remembered one, and holds what the window read
    // or wrote there last.
    bool unchangedOnDisk(const QString& path) const;

    void setLoopsLeftOut(const LoopsLeftOut& left) { loops_ = left; }
    const LoopsLeftOut& loopsLeftOut() const { return loops_; }
    // A save of `loopsNow` loops to path would write fewer loops than the
    // remembered file holds, some of which the window left out.
    bool wouldDropLoops(const QString& path, int loopsNow) const;

private:
    QString path_;
    QByteArray hash_;
    LoopsLeftOut loops_;
};
