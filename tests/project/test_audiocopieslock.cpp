// The copies' lock of a Project folder taken while another program holds
// it: the other programs are real second processes (flock), and what the
// waiting window has open is read from /proc/self/fd.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <future>
#include <memory>
#include <sys/stat.h>
#include <thread>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>

#include "audiocopieslock.h"
#include "testsupport.h"

namespace {

// A file as the file system knows it, whatever name leads to it.
struct FileId {
    dev_t dev = 0;
    ino_t ino = 0;
    bool operator==(const FileId& o) const { return dev == o.dev && ino == o.ino; }
};

FileId idOf(const QString& path)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return {};
    return {st.st_dev, st.st_ino};
}

// How many descriptors of this process have the file open, removed or not.
int openHere(const FileId& file)
{
    int n = 0;
    const QDir fds("/proc/self/fd");
    for (const QString& fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        struct stat st;  // stat follows the descriptor's link to its file, even a removed one
        if (::stat(QFile::encodeName(fds.filePath(fd)).constData(), &st) == 0 && FileId{st.st_dev, st.st_ino} == file)
            ++n;
    }
    return n;
}

// Looks again and again until `done` holds (the window's thread and the
// other programs act meanwhile); false only when it never does.
bool waitUntil(const std::function<bool()>& done)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > 120000) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

enum class Way { DeletedAndMadeAnew, RenamedOver };

// One window waits for the lock while the lock file goes the `way` given.
void replacedWhileWaiting(Way way)
{
    const QString folder = lvtest::MakeTempDir("copies");
    const QString path = folder + "/" + kAudioCopiesLockName;
    lvtest::LockHolder first(path);  // makes the file
    ASSERT_TRUE(first.holding());
    const FileId oldFile = idOf(path);
    std::unique_ptr<lvtest::LockHolder> second;

    AudioCopiesLock lock;
    LockWait wait(600000);  // longer than the test: the window comes back with the lock only
    std::future<AudioCopiesLock::Taken> taken =
        std::async(std::launch::async, [&] { return lock.take(folder, wait); });
    // Whatever fails, the window gets the lock and comes back.
    const auto letAllGo = qScopeGuard([&] {
        first.letGo();
        if (second) second->letGo();
    });
    const auto back = [&] { return taken.wait_for(std::chrono::seconds(0)) == std::future_status::ready; };

    ASSERT_TRUE(waitUntil([&] { return back() || openHere(oldFile) == 1; }));
    ASSERT_FALSE(back()) << "the window waits while another program holds the lock";

    if (way == Way::DeletedAndMadeAnew) {
        ASSERT_TRUE(QFile::remove(path));
    } else {
        const QString made = folder + "/new lock";
        QFile file(made);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        ASSERT_EQ(std::rename(QFile::encodeName(made).constData(), QFile::encodeName(path).constData()), 0);
    }
    second = std::make_unique<lvtest::LockHolder>(path);
    ASSERT_TRUE(second->holding());
    const FileId newFile = idOf(path);
    ASSERT_FALSE(newFile == oldFile);

    first.letGo();
    // The window gets the old file's lock, lets it go and waits for the new file's.
    ASSERT_TRUE(waitUntil([&] { return back() || (openHere(oldFile) == 0 && openHere(newFile) == 1); }));
    ASSERT_FALSE(back()) << "the window came back while another program held the lock of the file named "
                         << kAudioCopiesLockName;

    second->letGo();
    ASSERT_TRUE(waitUntil(back));
    EXPECT_EQ(taken.get(), AudioCopiesLock::Taken::Held);
    EXPECT_TRUE(lock.stillHeld());
    EXPECT_EQ(openHere(newFile), 1) << "the lock is held on the new file";
    EXPECT_FALSE(lvtest::LockIsFree(path)) << "no other program takes it meanwhile";
    lock.release();
    EXPECT_TRUE(lvtest::LockIsFree(path));
}

}  // namespace

// A window waits for the lock that another program holds; meanwhile a
// tidy-up tool deletes the lock file or puts a new one in its place, and a
// third program locks the new file. When the first program lets go, the
// window holds the lock of a file that the name no longer leads to: no lock
// at all, since the third program holds the one everybody takes now. The
// window waits on for the new file's lock and comes back with it only once
// the third program lets go.
TEST(AudioCopiesLock, ALockFileReplacedWhileAWindowWaitsIsTakenAgainOnTheNewFile)
{
    const struct {
        const char* what;
        Way way;
    } rows[] = {{"the lock file deleted, a new one made", Way::DeletedAndMadeAnew},
                {"a new lock file renamed over it", Way::RenamedOver}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        replacedWhileWaiting(row.way);
    }
}
