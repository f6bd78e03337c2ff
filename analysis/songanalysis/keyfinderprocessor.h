// Runs the key finder program on a song's key copy and reports the key it
// prints. At most one run at a time: a new run, stop() or the processor's end
// kill the one before, which then reports nothing. The process is awaited
// through its signals on the GUI thread, never by blocking it.
//
// The output is read strictly: only a whole line "keyfinder - detectedKey:"
// followed by one of the 24 key names (sharps are taken as their flat
// equivalents) counts. A run that ends without such a line reports no key.
#pragma once

#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>

class QWidget;

class KeyFinderProcessor : public QObject {
    Q_OBJECT
public:
    explicit KeyFinderProcessor(QWidget* owner, QObject* parent = nullptr);
    ~KeyFinderProcessor() override;

    // True when the program is installed; otherwise shows the missing-program
    // alert (unless the user turned it off) and returns false.
    bool checkProgram();
    // Stops a running key finder and starts one on audioFile.
    void findKey(const QString& audioFile);
    // Stops a running key finder; it reports nothing.
    void stop();
    bool isRunning() const { return process != nullptr; }

    // The key of one output line, spelled with flats ("Abm"), or "" when the
    // line is not a key line.
    static QString ParseKeyLine(const QString& line);

    void showMissingAppAlert(const QString& programPath);

signals:
    void decodingFinished(const QString& key);
    // The run ended without a key (failed to start, crashed, printed none).
    void keyNotFound();

private slots:
    void onKeyFinderFinished(int exitCode, QProcess::ExitStatus status);
    void onReadyReadyStandardOutput();
    void onErrorOccurred(QProcess::ProcessError error);

private:
    void release();  // the current process goes; its signals no longer reach us

    QWidget* owner;
    QProcess* process = nullptr;
    QByteArray pending;  // output not yet ended by a line end
    bool keyDelivered = false;
};
