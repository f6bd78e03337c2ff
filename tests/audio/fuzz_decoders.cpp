// A mutation fuzzer for the decoders and the MIDI timing reader.
//
//   fuzz_decoders --work DIR --keep DIR [--runs N] [--seed S] seed-file...
//   fuzz_decoders --work DIR --replay DIR
//
// Each run mutates one of the seed files (bit flips, odd values in headers,
// cuts, repeated and removed chunks), writes it under --work with the seed's
// suffix, reads its MIDI timing, and opens, reads, seeks and frees it through
// the audio layer. Before each try the input is kept in memory as hex text; an
// input that crashes or hangs the program is written to --keep as
// "crash-<run>.<suffix>.hex" (or "hang-...") from the signal handler, so it can
// become a fixture. --replay tries every such file of a folder again.
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <unistd.h>
#include <vector>

#include "lvaudio.h"
#include "miditiming.h"

namespace {

// What the signal handler writes: prepared before each try.
char g_keepPath[4096];
std::vector<char> g_keepText;

void KeepAndDie(int signal)
{
    if (signal == SIGALRM) {
        // A hang: the same file, named as one.
        char* name = std::strrchr(g_keepPath, '/');
        if (name && std::strncmp(name + 1, "crash-", 6) == 0) std::memcpy(name + 1, "hang--", 6);
    }
    const int fd = ::open(g_keepPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
        ssize_t ignored = ::write(fd, g_keepText.data(), g_keepText.size());
        (void)ignored;
        ::close(fd);
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void PrepareKeep(const QString& keepFolder, int run, const QString& suffix, const QByteArray& bytes)
{
    const QByteArray path = QFile::encodeName(QStringLiteral("%1/crash-%2.%3.hex").arg(keepFolder).arg(run).arg(suffix));
    std::snprintf(g_keepPath, sizeof g_keepPath, "%s", path.constData());
    const QByteArray hex = bytes.toHex() + "\n";
    g_keepText.assign(hex.begin(), hex.end());
}

QByteArray Mutate(const QByteArray& seed, std::mt19937& random)
{
    QByteArray b = seed;
    auto pick = [&](int n) { return n <= 0 ? 0 : int(random() % unsigned(n)); };
    // Most damage goes to the headers, where the decoders make their decisions.
    auto at = [&]() { return pick(random() % 4 ? std::min(b.size(), 512) : b.size()); };
    const int operations = 1 + pick(8);
    for (int i = 0; i < operations && !b.isEmpty(); ++i) {
        switch (pick(7)) {
        case 0: b[at()] = char(b[at()] ^ (1 << pick(8))); break;
        case 1: {
            const char odd[] = {0, char(0xFF), 0x7F, char(0x80), 1};
            b[at()] = odd[pick(5)];
            break;
        }
        case 2: {
            const quint32 odd[] = {0, 0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u, quint32(b.size()), 0x10000u};
            const quint32 v = odd[pick(6)];
            const int p = at();
            for (int k = 0; k < 4 && p + k < b.size(); ++k) b[p + k] = char((v >> (8 * k)) & 0xFF);
            break;
        }
        case 3: b.truncate(pick(b.size())); break;
        case 4: {
            const int p = at();
            b.insert(p, b.mid(p, 1 + pick(64)));
            break;
        }
        case 5: b.remove(at(), 1 + pick(64)); break;
        default: b.insert(at(), QByteArray(1 + pick(16), char(random()))); break;
        }
    }
    return b;
}

// One input through the MIDI reader and the audio layer.
void Try(const QString& path, const QByteArray& bytes, bool renderMidi)
{
    lvaudio::MidiTiming timing;
    lvaudio::ReadMidiTiming(reinterpret_cast<const unsigned char*>(bytes.constData()), std::size_t(bytes.size()),
                            &timing);
    const bool midi = bytes.startsWith("MThd");
    if (midi && !renderMidi) return;  // loading the sound font takes a while: only some MIDI inputs render
    const lvaudio::Handle h = lvaudio::OpenDecoder(path);
    if (!h) return;
    lvaudio::ChannelInfo info;
    lvaudio::GetInfo(h, &info);
    const std::int64_t length = lvaudio::Length(h);
    std::vector<float> block(std::size_t(std::max(1, std::min(info.channels, 64))) * 4096);
    if (info.channels > 0 && info.channels <= 64) {
        for (int i = 0; i < (midi ? 1 : 16) && lvaudio::Read(h, block.data(), 4096) > 0; ++i) {
        }
        if (!midi && length > 0 && lvaudio::Seek(h, length / 2)) lvaudio::Read(h, block.data(), 4096);
    }
    lvaudio::Free(h);
}

int Replay(const QString& folder, const QString& work)
{
    int tried = 0;
    for (const QString& name : QDir(folder).entryList({"*.hex"}, QDir::Files, QDir::Name)) {
        QFile f(folder + "/" + name);
        if (!f.open(QIODevice::ReadOnly)) continue;
        const QByteArray bytes = QByteArray::fromHex(f.readAll().trimmed());
        const QString suffix = name.section('.', -2, -2);
        const QString path = QStringLiteral("%1/replay-%2.%3").arg(work).arg(tried).arg(suffix);
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) return 2;
        out.close();
        PrepareKeep(work, tried, suffix, bytes);
        alarm(60);
        Try(path, bytes, true);
        alarm(0);
        QFile::remove(path);
        ++tried;
    }
    std::printf("replayed %d inputs\n", tried);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString work, keep, replay;
    int runs = 200;
    unsigned seed = 1;
    QStringList seeds;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == "--work" && hasValue) work = args[++i];
        else if (a == "--keep" && hasValue) keep = args[++i];
        else if (a == "--replay" && hasValue) replay = args[++i];
        else if (a == "--runs" && hasValue) runs = args[++i].toInt();
        else if (a == "--seed" && hasValue) seed = args[++i].toUInt();
        else seeds << a;
    }
    for (int s : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGALRM}) std::signal(s, KeepAndDie);
    if (!replay.isEmpty() && !work.isEmpty()) return Replay(replay, work);
    if (work.isEmpty() || keep.isEmpty() || seeds.isEmpty()) {
        std::fprintf(stderr, "usage: fuzz_decoders --work DIR --keep DIR [--runs N] [--seed S] seed-file...\n");
        return 2;
    }
    QDir().mkpath(keep);
    std::vector<QByteArray> seedBytes;
    for (const QString& s : seeds) {
        QFile f(s);
        if (!f.open(QIODevice::ReadOnly)) return 2;
        seedBytes.push_back(f.readAll());
    }
    std::mt19937 random(seed);
    int midiTries = 0;
    for (int run = 0; run < runs; ++run) {
        const int which = int(random() % seeds.size());
        const QString suffix = QFileInfo(seeds[which]).suffix();
        const QByteArray bytes = Mutate(seedBytes[std::size_t(which)], random);
        const QString path = QStringLiteral("%1/input.%2").arg(work, suffix);
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size()) return 2;
        out.close();
        PrepareKeep(keep, run, suffix, bytes);
        alarm(60);
        Try(path, bytes, bytes.startsWith("MThd") && midiTries++ % 25 == 0);
        alarm(0);
    }
    std::printf("%d inputs, no crash\n", runs);
    return 0;
}
