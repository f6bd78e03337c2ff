// The key finder process and its output line.
#include "keyfinderprocessor.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include "configuration.h"
#include "generalfuncs.h"
#include "helperprograms.h"
#include "logging.h"

namespace {
// Must match, character for character, the prefix the key finder prints before the key.
const char kMarker[] = "keyfinder - detectedKey:";
// Indexed by semitone above C.
const QStringList kFlatNames{"C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"};
}  // namespace

KeyFinderProcessor::KeyFinderProcessor(QWidget* ownerWindow, QObject* parent) : QObject(parent), owner(ownerWindow) {}

KeyFinderProcessor::~KeyFinderProcessor() { stop(); }

QString KeyFinderProcessor::ParseKeyLine(const QString& line)
{
    // Anchored at both ends, so extra text before the marker or after the key rejects the line;
    // trailing whitespace is allowed, such as the carriage return a "\r\n" line end leaves.
    static const QRegularExpression pattern(QString("^") + QRegularExpression::escape(kMarker) +
                                            "\\s*([A-G])([b#]?)(m?)\\s*$");
    const QRegularExpressionMatch m = pattern.match(line);
    if (!m.hasMatch()) return QString();
    // Each letter's position is its semitone: C 0, D 2, E 4, F 5, G 7, A 9, B 11.
    static const QString letters = "C D EF G A B";  // semitone of each natural note
    int semitone = letters.indexOf(m.captured(1));
    // A flat adds 11 rather than subtracting 1, so the sum stays positive before % 12: "Bb" gives
    // 22, then 10, "Bb"; "Cb" gives 11, "B"; "C#m" gives 1, "Dbm".
    if (m.captured(2) == "b") semitone += 11;
    if (m.captured(2) == "#") semitone += 1;
    return kFlatNames[semitone % 12] + m.captured(3);
}

bool KeyFinderProcessor::checkProgram()
{
    if (!KeyFinderProgramPath().isEmpty()) return true;
    if (MissingProgramAlertWanted("Lorvane 5/DontShowKeyFinderAlert"))
        showMissingAppAlert(KeyFinderExpectedPath());
    return false;
}

void KeyFinderProcessor::showMissingAppAlert(const QString& programPath)
{
    ShowMissingProgramAlert(owner, "KeyFinder", programPath, "Lorvane 5/DontShowKeyFinderAlert");
}

void KeyFinderProcessor::release()
{
    if (!process) return;
    QProcess* old = process;
    process = nullptr;
    // Cleared and disconnected first, so the finished signal that kill causes reaches no slot and
    // reports nothing.
    old->disconnect(this);
    if (old->state() != QProcess::NotRunning) {
        old->kill();
        // Waits up to 3 seconds for the killed process to end.
        old->waitForFinished(3000);
    }
    // deleteLater rather than delete, since release can run inside one of this process's own
    // signals.
    old->deleteLater();
    // Output left over from the old run must not join the next run's lines.
    pending.clear();
}

void KeyFinderProcessor::stop() { release(); }

void KeyFinderProcessor::findKey(const QString& audioFile)
{
    release();
    keyDelivered = false;
    const QString program = KeyFinderProgramPath();
    if (program.isEmpty()) {
        // Only for the alert; no run starts and no signal is sent.
        checkProgram();
        return;
    }
    QStringList arguments;
    if (!audioFile.isEmpty()) arguments << "--audio_file" << audioFile;
    process = new QProcess();
    connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            &KeyFinderProcessor::onKeyFinderFinished);
    connect(process, &QProcess::readyReadStandardOutput, this, &KeyFinderProcessor::onReadyReadyStandardOutput);
    connect(process, &QProcess::errorOccurred, this, &KeyFinderProcessor::onErrorOccurred);
    // The program runs with its own folder as the working directory.
    process->setWorkingDirectory(QFileInfo(program).absolutePath());
    process->setProcessChannelMode(QProcess::SeparateChannels);
    // Standard error is never read, so it is discarded; only standard output is parsed.
    process->setStandardErrorFile(QProcess::nullDevice());
    process->start(program, arguments, QIODevice::ReadWrite);
}

void KeyFinderProcessor::onReadyReadyStandardOutput()
{
    // Once a key has been delivered, later output is ignored.
    if (!process || keyDelivered) return;
    pending += process->readAllStandardOutput();
    int end;
    while ((end = pending.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(pending.left(end));
        // Each complete line leaves pending whatever it holds; lines that are not key lines are
        // skipped.
        pending.remove(0, end + 1);
        const QString key = ParseKeyLine(line);
        if (key.isEmpty()) continue;
        keyDelivered = true;
        emit decodingFinished(key);
        // The first key line ends the run: release kills the process, so onKeyFinderFinished never
        // runs and keyNotFound is not sent.
        release();
        return;
    }
}

void KeyFinderProcessor::onKeyFinderFinished(int exitCode, QProcess::ExitStatus status)
{
    if (!process) return;
    // A last line without a line end still counts.
    onReadyReadyStandardOutput();
    // The drain above may already have delivered and released, leaving process null.
    if (process && !keyDelivered) {
        const QString key = ParseKeyLine(QString::fromUtf8(pending));
        if (!key.isEmpty()) {
            keyDelivered = true;
            emit decodingFinished(key);
        }
    }
    // A key found in the unterminated last line counts as delivered, so keyNotFound is not sent.
    if (!keyDelivered) {
        LV_DEBUG(QString("Key finder ended without a key (exit code %1, %2)")
                    .arg(exitCode)
                    .arg(status == QProcess::NormalExit ? "normal exit" : "crashed"));
        emit keyNotFound();
    }
    release();
}

void KeyFinderProcessor::onErrorOccurred(QProcess::ProcessError error)
{
    // Only a failed start is handled here; other errors end in onKeyFinderFinished. Qt sends no
    // finished signal for a process that never started, so keyNotFound is sent here.
    if (error != QProcess::FailedToStart || !process) return;
    LV_ERROR("Key finder failed to start: " + process->program());
    release();
    emit keyNotFound();
}
