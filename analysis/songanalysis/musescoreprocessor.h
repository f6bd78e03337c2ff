// Starts the notation program on the song's score file and reports the path
// of every score file it saves (its output lines "--lv_out: <path>"). Each
// start makes its own process, released when it ends; the program keeps
// running when the window closes. Nothing here waits on the GUI thread.
#pragma once

#include <QHash>
#include <QObject>
#include <QProcess>
#include <QString>

class QWidget;

class MuseScoreProcessor : public QObject {
    Q_OBJECT
public:
    explicit MuseScoreProcessor(QWidget* owner);

    // Starts the notation program with the score file (none when empty).
    void openInMuseScore(const QString& file);
    void showMissingAppAlert(const QString& programPath);

    // The score path of one output line, or "" when the line is no such report.
    static QString ParseScoreLine(const QString& line);

signals:
    void scoreFileSaved(const QString& path);

private slots:
    void onMuseScoreFinished(int exitCode, QProcess::ExitStatus status);
    void onReadyReadyStandardOutput();
    void onErrorOccurred(QProcess::ProcessError error);

private:
    QWidget* owner;
    QHash<QProcess*, QByteArray> pending;  // output of each process not yet ended by a line end
};
