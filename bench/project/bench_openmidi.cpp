// Opening a 28-minute MIDI song to "ready to play" (rendered working copy,
// peaks, engine open) against `fluidsynth -F` of the same file with the same
// sound font, in one run: time and peak memory of each, each in a process of
// its own.
//
//   bench_project_openmidi [folder]          (default: a temporary folder)
//   bench_project_openmidi --open song.mid   (the measured child)
//
// Targets: at most 2x fluidsynth's time; memory flat in the song's length.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "benchhost.h"
#include "configuration.h"
#include "lvaudio.h"
#include "songopener.h"

namespace {

void Put(QByteArray& b, quint32 v, int bytes)
{
    for (int s = 8 * (bytes - 1); s >= 0; s -= 8) b.append(char((v >> s) & 0xFF));
}

void PutVar(QByteArray& b, quint32 v)
{
    QByteArray out(1, char(v & 0x7F));
    while (v >>= 7) out.prepend(char(0x80 | (v & 0x7F)));
    b.append(out);
}

// Four parts at 120 BPM for `minutes`: a melody in eighths, a bass and two
// chord tones in quarters, each on its own channel and instrument.
QByteArray SongOfMinutes(int minutes)
{
    const int ticksPerQuarter = 480;
    const int quarters = minutes * 60 * 2;
    QList<QByteArray> tracks;
    struct Part {
        int channel, program, step, low, spread;
    };
    const Part parts[] = {{0, 0, 240, 67, 12}, {1, 33, 480, 36, 7}, {2, 48, 480, 55, 5}, {3, 24, 480, 60, 7}};
    for (const Part& p : parts) {
        QByteArray t;
        PutVar(t, 0);
        t.append(char(0xC0 | p.channel)).append(char(p.program));
        const int notes = quarters * ticksPerQuarter / p.step;
        for (int n = 0; n < notes; ++n) {
            const char key = char(p.low + (n * 5 + n / 7) % p.spread);
            PutVar(t, 0);
            t.append(char(0x90 | p.channel)).append(key).append(char(80));
            PutVar(t, quint32(p.step));
            t.append(char(0x80 | p.channel)).append(key).append(char(64));
        }
        t.append("\x00\xFF\x2F\x00", 4);
        tracks << t;
    }
    QByteArray file("MThd");
    Put(file, 6, 4);
    Put(file, 1, 2);
    Put(file, quint32(tracks.size()), 2);
    Put(file, ticksPerQuarter, 2);
    for (const QByteArray& t : tracks) {
        file.append("MTrk");
        Put(file, quint32(t.size()), 4);
        file.append(t);
    }
    return file;
}

int OpenOnly(const QString& song)
{
    benchopen::BenchHost host;
    CSongOpener opener(host);
    host.clock.start();
    if (!opener.openAudioFileUser(song, true)) return 1;
    std::printf("ready after %.3f s\n", host.readyAt);
    host.player.Close();
    return 0;
}

// Seconds and peak resident kilobytes of one program run (its own process,
// measured through wait4).
bool Measure(const QString& program, const QStringList& args, double* seconds, long* kilobytes)
{
    std::vector<QByteArray> words{QFile::encodeName(program)};
    for (const QString& a : args) words.push_back(QFile::encodeName(a));
    std::vector<char*> argv;
    for (QByteArray& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    QElapsedTimer clock;
    clock.start();
    const pid_t pid = fork();
    if (pid == 0) {
        const int quiet = ::open("/dev/null", O_WRONLY);
        dup2(quiet, STDOUT_FILENO);
        dup2(quiet, STDERR_FILENO);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return false;
    *seconds = clock.nsecsElapsed() / 1e9;
    *kilobytes = usage.ru_maxrss;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    QTemporaryDir temp;
    const bool child = argc > 2 && QByteArray(argv[1]) == "--open";
    const QString dir = child ? QString() : argc > 1 ? QString::fromLocal8Bit(argv[1]) : temp.path();
    benchopen::UseBenchEnvironment(dir);  // the child inherits the parent's folders
    QApplication app(argc, argv);
    if (!InitConfiguration()) return 1;
    QDir().mkpath(GetFolderSetting("Temp"));
    if (child) {
        lvaudio::InitDevice(44100);
        return OpenOnly(QString::fromLocal8Bit(argv[2]));
    }

    // The song of the benchmark, and a quarter of it: memory must not follow the length.
    const QString song = dir + "/twenty-eight minutes.mid";
    const QString shortSong = dir + "/seven minutes.mid";
    for (const auto& [path, minutes] : {std::pair<QString, int>{song, 28}, {shortSong, 7}}) {
        QFile out(path);
        const QByteArray bytes = SongOfMinutes(minutes);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) return 1;
    }

    double ours = 0, shortOurs = 0, peer = 0;
    long oursKb = 0, shortKb = 0, peerKb = 0;
    if (!Measure(QCoreApplication::applicationFilePath(), {"--open", song}, &ours, &oursKb) ||
        !Measure(QCoreApplication::applicationFilePath(), {"--open", shortSong}, &shortOurs, &shortKb)) {
        std::fprintf(stderr, "the open failed\n");
        return 1;
    }
    if (!Measure("fluidsynth", {"-ni", "-F", dir + "/fluidsynth.wav", "-r", "44100", lvaudio::DefaultSoundFont(), song},
                 &peer, &peerKb)) {
        std::fprintf(stderr, "fluidsynth -F failed (the fluidsynth program is needed)\n");
        return 1;
    }
    std::printf("28-minute MIDI: open to ready %.2f s, %ld MB peak; fluidsynth -F %.2f s, %ld MB peak\n", ours,
                oursKb / 1024, peer, peerKb / 1024);
    std::printf("time ratio %.2f (target <= 2), memory ratio %.2f\n", ours / peer, double(oursKb) / double(peerKb));
    std::printf("7-minute MIDI: %ld MB peak; 28 against 7 minutes %.2f (target flat: about 1)\n", shortKb / 1024,
                double(oursKb) / double(shortKb));
    return 0;
}
