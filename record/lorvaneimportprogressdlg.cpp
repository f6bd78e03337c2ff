/*
 * Runs the converter in a QProcess for one file and reports the outcome through the dialog's
 * result. init() probes the duration, builds the arguments, clears an old output, and starts the
 * process under a time limit. The merged output is scanned for " time=" to move the bar. The
 * process finishing, a failed start, the time limit and Cancel end in onImportFinished,
 * finishFailed or onCancelClicked. done_ lets only the first of these set succeeded and close the
 * dialog, and each failing path removes the output file.
 */
#include "lorvaneimportprogressdlg.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <cstdlib>

#include "converterarguments.h"
#include "generalfuncs.h"
#include "logging.h"
#include "lorvaneimportprogressdlgform.h"

namespace {

// The leading decimal number at text[at..]; 0 when at lies past the end.
double NumberAt(const QByteArray& text, int at, bool fraction)
{
    // A negative offset or one past the end yields 0 rather than reading outside the text.
    if (at < 0 || at >= text.size()) return 0.0;
    const QByteArray rest = text.mid(at);  // zero-terminated copy
    return fraction ? std::strtod(rest.constData(), nullptr) : double(std::strtol(rest.constData(), nullptr, 10));
}

void RemoveOutput(const QString& path)
{
    if (path.isEmpty() || !QFileInfo(path).isFile()) return;
    // Write permission is added first so that a read-only output can be removed too.
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner | QFileDevice::WriteUser);
    QFile::remove(path);
}

}  // namespace

double ParseFfmpegTime(const QByteArray& text)
{
    // The offsets assume the fixed form " time=hh:mm:ss.xx". For " time=01:02:03.50", p+6 reads 1,
    // p+9 reads 2, and p+12 reads 3.5, giving 3600 + 120 + 3.5 = 3723.5 seconds. strtol stops at
    // each colon.
    const int p = text.indexOf(" time=");
    if (p < 0) return 0.0;
    const double hours = NumberAt(text, p + 6, false);
    const double minutes = NumberAt(text, p + 9, false);
    const double seconds = NumberAt(text, p + 12, true);
    return hours * 3600.0 + minutes * 60.0 + seconds;
}

LorvaneImportProgressDlg::LorvaneImportProgressDlg(const QString& title, const QString& typeLabel,
                                                   const QString& fileLabel, const QString& inputPath,
                                                   const QString& outputPath, const QString& extraOptions,
                                                   QWidget* parent)
    : QDialog(parent),
      form(new Ui_LorvaneImportProgressDlg),
      title(title),
      typeLabelText(typeLabel),
      fileLabelText(fileLabel),
      inputPath(inputPath),
      outputPath(outputPath),
      extraOptions(extraOptions)
{
    form->setupUi(this);
    // timeLimit is made here but only started in init(), so setTimeLimitMs may be called between
    // the two.
    connect(form->pbCancel, &QPushButton::clicked, this, &LorvaneImportProgressDlg::onCancelClicked);
    timeLimit = new QTimer(this);
    timeLimit->setSingleShot(true);
    connect(timeLimit, &QTimer::timeout, this, &LorvaneImportProgressDlg::onTimeLimit);
}

LorvaneImportProgressDlg::~LorvaneImportProgressDlg()
{
    if (process) {
        // The process is disconnected before being killed, so its finished signal no longer
        // reaches a dialog being destroyed.
        process->disconnect(this);
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(30000);
        }
        delete process;
    }
    delete form;
}

QStringList LorvaneImportProgressDlg::DefaultArguments(const QString& input, const QString& output,
                                                       const QString& extraOptions)
{
    QStringList list{"-y", "-i", input};
    list += extraOptions.split(' ', Qt::SkipEmptyParts);
    list << "-ac" << "2" << output;
    return list;
}

void LorvaneImportProgressDlg::setTimeLimitMs(int ms)
{
    timeLimit->setInterval(ms);
    if (timeLimit->isActive()) timeLimit->start();
}

bool LorvaneImportProgressDlg::init(const QStringList& args)
{
    double probed = 0.0;
    // A failed or zero probe leaves durationSeconds at 1.0, so the bar formula never divides by
    // zero.
    if (GetVideoDuration(inputPath, probed) && probed > 0.0) durationSeconds = probed;
    LV_DEBUGV("Duration", durationSeconds);
    setWindowTitle(title);

    argumentList = ConverterArguments(args.isEmpty() ? DefaultArguments(inputPath, outputPath, extraOptions) : args);

    const QString program = FFmpegProgramPath();
    process = new QProcess();
    process->setProgram(program);
    // The converter runs in its own folder, or in the application's folder when no program path
    // was found.
    process->setWorkingDirectory(program.isEmpty() ? QCoreApplication::applicationDirPath()
                                                   : QFileInfo(program).absolutePath());
    process->setArguments(argumentList);
    process->setReadChannel(QProcess::StandardOutput);
    process->setProcessChannelMode(QProcess::MergedChannels);

    form->lbType->setText(typeLabelText);
    QString fileText = fileLabelText;
    // Doubled slashes in the shown path are collapsed.
    fileText.replace("//", "/");
    form->lbFileInfo->setText(fileText);
    // The bar counts in hundredths of a percent.
    form->progressBar->setMaximum(10000);
    form->progressBar->setValue(0);

    // The converter never finds an old output (it would count as done). An
    // empty file is the caller's claim on the name, held while the converter
    // writes into it (it always overwrites): it stays.
    if (QFileInfo(outputPath).size() > 0) RemoveOutput(outputPath);

    connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            [this](int exitCode, QProcess::ExitStatus) { onImportFinished(exitCode); });
    connect(process, &QProcess::readyRead, this, &LorvaneImportProgressDlg::onReadyRead);
    connect(process, &QProcess::readyReadStandardError, this, &LorvaneImportProgressDlg::onReadyReadStandardError);
    connect(process, &QProcess::readyReadStandardOutput, this, &LorvaneImportProgressDlg::onReadyReadStandardError);
    connect(process, &QProcess::errorOccurred, this, &LorvaneImportProgressDlg::onProcessError);

    LV_DEBUGV("Arguments", argumentList);
    if (program.isEmpty()) {
        LV_ERRORV("ffmpeg not found", FFmpegProgram());
        // The failure is queued so that it arrives after exec() has started the dialog's event
        // loop; accepting here would come before exec(). init() still returns true.
        QMetaObject::invokeMethod(this, "finishFailed", Qt::QueuedConnection);
        return true;
    }
    // An interval set by setTimeLimitMs is kept. The default is 10 minutes plus 2 ms per second of
    // input, with the input capped at one day. For a 180-second input that is 600000 + 360000 =
    // 960000 ms.
    if (timeLimit->interval() <= 0) timeLimit->setInterval(int(600000 + 2000.0 * std::min(durationSeconds, 86400.0)));
    timeLimit->start();
    process->start(QIODevice::ReadWrite);
    return true;
}

void LorvaneImportProgressDlg::showProgress(const QByteArray& chunk)
{
    if (chunk.isEmpty()) return;  // the other channel's signal: nothing was read
    currentTime = ParseFfmpegTime(chunk);
    // Values of 1e10 seconds or more count as no time read.
    if (currentTime >= 1e10) currentTime = 0.0;
    if (currentTime > 0.0) {
        // For a 200-second input at 50 seconds the value is 2500, a quarter of the bar. Values at
        // or above 10000 are not shown, so the bar never fills; with the default duration of 1.0,
        // any time from 1 second on stays unshown.
        const int value = int(currentTime / durationSeconds * 10000.0);
        if (value < form->progressBar->maximum()) form->progressBar->setValue(value);
    }
}

void LorvaneImportProgressDlg::onReadyReadStandardError()
{
    if (!process) return;
    showProgress(process->readAllStandardError());
}

void LorvaneImportProgressDlg::onReadyRead()
{
    if (!process) return;
    showProgress(process->readAll());
    // Lets pending events such as a Cancel click or a repaint run while output keeps arriving.
    QCoreApplication::processEvents();
}

void LorvaneImportProgressDlg::onImportFinished(int exitCode)
{
    if (done_) return;
    done_ = true;
    timeLimit->stop();
    // The output must exist and be non-empty. The empty file a caller holds before the run
    // therefore counts as failure.
    succeeded = !timedOut && process && process->exitStatus() == QProcess::NormalExit && exitCode == 0 &&
                QFileInfo(outputPath).isFile() && QFileInfo(outputPath).size() > 0;
    if (!succeeded) {
        LV_ERRORV("ffmpeg failed", timedOut ? QString("time limit") : QString::number(exitCode));
        RemoveOutput(outputPath);  // nothing half-made stays behind
    }
    accept();
}

void LorvaneImportProgressDlg::onProcessError(QProcess::ProcessError error)
{
    // Only a failed start is handled here, again queued, because finished() does not follow in
    // that case.
    if (error != QProcess::FailedToStart) return;  // a crash arrives through finished()
    LV_ERRORV("ffmpeg did not start", process ? process->errorString() : QString());
    QMetaObject::invokeMethod(this, "finishFailed", Qt::QueuedConnection);
}

void LorvaneImportProgressDlg::finishFailed()
{
    if (done_) return;
    done_ = true;
    timeLimit->stop();
    succeeded = false;
    RemoveOutput(outputPath);
    accept();
}

void LorvaneImportProgressDlg::onTimeLimit()
{
    timedOut = true;
    // The process is disconnected and killed before finishFailed runs, so its finished signal
    // cannot decide the result instead.
    endProcess();
    finishFailed();
}

void LorvaneImportProgressDlg::endProcess()
{
    if (!process) return;
    process->disconnect(this);
    if (process->state() != QProcess::NotRunning) {
        process->kill();
        process->waitForFinished(30000);
    }
}

void LorvaneImportProgressDlg::onCancelClicked()
{
    if (done_) return;
    done_ = true;
    timeLimit->stop();
    endProcess();
    RemoveOutput(outputPath);
    succeeded = false;
    reject();
}
