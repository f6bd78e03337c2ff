// Exporting five minutes of music at tempo 75 % and +2 semitones to MP3: our
// render (time-stretch into a WAV, then the ffmpeg encoder) against the same
// work done by the `rubberband` command (Debian rubberband-cli) whose output
// ffmpeg encodes. Wall time and peak memory of each, in one run; the render's
// memory is measured again on a song half as long (it should not grow with
// the length).
//
//   bench_export [folder]   (default: a temporary folder)
//
// Each side runs as its own child process so its peak memory is its own.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "exportplan.h"
#include "exportrender.h"

namespace {

struct Measure {
    double seconds = 0;
    long peakKb = 0;
    bool ok = true;
};

// Runs the commands one after another (each as a child); wall time of all,
// the largest peak resident size among them.
Measure runAll(const std::vector<std::vector<std::string>>& commands)
{
    Measure m;
    QElapsedTimer clock;
    clock.start();
    for (const auto& command : commands) {
        const pid_t pid = fork();
        if (pid == 0) {
            std::vector<char*> argv;
            for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execvp(argv[0], argv.data());
            _exit(127);
        }
        int status = 0;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        m.ok = m.ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        m.peakKb = std::max(m.peakKb, usage.ru_maxrss);
    }
    m.seconds = clock.nsecsElapsed() / 1e9;
    return m;
}

// Child mode: render the whole song at 75 % / +2 st.
int renderChild(const QString& in, const QString& out, double seconds)
{
    ExportSection master;
    master.tempo = 7500;
    master.pitch = 200;
    ExportRenderSettings settings;
    settings.quality = 303;
    const auto frames = std::int64_t(seconds * 44100);
    return RenderExport(in, out, BuildExportPlan(kExportEntireSong, {}, master, frames, 44100), settings, nullptr) ==
                   ExportRenderResult::Ok
               ? 0
               : 1;
}

std::string s(const QString& q) { return q.toStdString(); }

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 5 && QString(argv[1]) == "--render") return renderChild(argv[2], argv[3], QString(argv[4]).toDouble());

    QTemporaryDir temp;
    const QString dir = argc > 1 ? QString(argv[1]) : temp.path();
    QDir().mkpath(dir);
    const QString self = QCoreApplication::applicationFilePath();
    Measure songs[2];
    const double lengths[2] = {300, 150};
    for (int i = 0; i < 2; ++i) {
        const QString song = dir + QString("/music%1.wav").arg(i);
        // A dense mix: a chord of plucked tones, bass and noise hits.
        runAll({{"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", s(song), "synth", std::to_string(lengths[i]),
                 "pluck", "C3", "pluck", "E4", "pinknoise", "tremolo", "2", "60", "vol", "0.6"}});
    }
    const QString song = dir + "/music0.wav";
    const QString wav = dir + "/ours.wav", mp3 = dir + "/ours.mp3";
    const std::vector<std::string> encode = {"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", s(wav), "-ab", "192k",
                                             "-f", "mp3", s(mp3)};
    Measure best{1e9, 0, true}, peer{1e9, 0, true};
    for (int round = 0; round < 3; ++round) {
        Measure ours = runAll({{s(self), "--render", s(song), s(wav), "300"}, encode});
        Measure theirs = runAll({{"rubberband", "-q", "-t", "1.3333333", "-p", "2", s(song), s(dir + "/rb.wav")},
                                 {"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", s(dir + "/rb.wav"), "-ab", "192k",
                                  "-f", "mp3", s(dir + "/rb.mp3")}});
        if (ours.seconds < best.seconds) best = ours;
        if (theirs.seconds < peer.seconds) peer = theirs;
    }
    const Measure half = runAll({{s(self), "--render", s(dir + "/music1.wav"), s(dir + "/half.wav"), "150"}});
    const Measure full = runAll({{s(self), "--render", s(song), s(wav), "300"}});
    std::printf("export 5 min at 75 %% / +2 st to MP3 (best of 3)\n");
    std::printf("  ours           %7.2f s  peak %7.1f MB%s\n", best.seconds, best.peakKb / 1024.0, best.ok ? "" : "  FAILED");
    std::printf("  rubberband+ff  %7.2f s  peak %7.1f MB%s\n", peer.seconds, peer.peakKb / 1024.0, peer.ok ? "" : "  FAILED");
    std::printf("  wall-time ratio ours/peer: %.2f (target <= 1.0)\n", best.seconds / peer.seconds);
    std::printf("  render peak memory: 2.5 min %.1f MB, 5 min %.1f MB (ratio %.2f, flat = 1.0)\n", half.peakKb / 1024.0,
                full.peakKb / 1024.0, double(full.peakKb) / double(std::max(1L, half.peakKb)));
    return 0;
}
