// The modal dialog that runs the external converter (ffmpeg) on one file,
// moves a progress bar from the converter's " time=" lines and lets the user
// cancel. exec() returns Accepted when the converter has ended (successfully
// or not: ConverterSucceeded() tells, and a failed run leaves no output file),
// Rejected when the user cancelled (the output file is removed).
#pragma once

#include <QByteArray>
#include <QDialog>
#include <QProcess>
#include <QString>
#include <QStringList>

class Ui_LorvaneImportProgressDlg;
class QTimer;

// Seconds of the first " time=hh:mm:ss.xx" field of a chunk of converter
// output; 0 when there is none.
double ParseFfmpegTime(const QByteArray& text);

class LorvaneImportProgressDlg : public QDialog {
    Q_OBJECT
public:
    LorvaneImportProgressDlg(const QString& title, const QString& typeLabel, const QString& fileLabel,
                             const QString& inputPath, const QString& outputPath, const QString& extraOptions,
                             QWidget* parent);
    ~LorvaneImportProgressDlg() override;

    // Probes the input's duration, sets the texts, builds the argument list
    // (the default import list when args is empty) and starts the converter.
    bool init(const QStringList& args);

    // The default import list: "-y", "-i", the input, the extra options split
    // at blanks, "-ac", "2", the output.
    static QStringList DefaultArguments(const QString& input, const QString& output, const QString& extraOptions);

    QStringList arguments() const { return argumentList; }  // as the converter got them
    bool ConverterSucceeded() const { return succeeded; }
    double duration() const { return durationSeconds; }
    double currentTimeSeconds() const { return currentTime; }
    // Longest run allowed: kill and fail after this (default: 10 minutes plus
    // twice the input's duration, set by init).
    void setTimeLimitMs(int ms);

    Ui_LorvaneImportProgressDlg* form;

private slots:
    void onReadyReadStandardError();
    void onReadyRead();
    void onImportFinished(int exitCode);
    void onCancelClicked();
    void onProcessError(QProcess::ProcessError error);
    void onTimeLimit();
    void finishFailed();

private:
    void showProgress(const QByteArray& chunk);
    void endProcess();

    QString title;
    QString typeLabelText;
    QString fileLabelText;
    QString inputPath;
    QString outputPath;
    QString extraOptions;
    QProcess* process = nullptr;
    double currentTime = 0.0;
    double durationSeconds = 1.0;
    QStringList argumentList;
    QTimer* timeLimit = nullptr;
    bool succeeded = false;
    bool done_ = false;
    bool timedOut = false;
};
