// Rips one CD track: reads it into a WAV (16-bit stereo, 44.1 kHz) and, for
// the compressed types, converts that with the converter dialog. The target
// appears only when complete; an existing one is replaced only after asking
// (unless the rip overwrites). exec() is Accepted when the track is done (or
// skipped), Rejected when the user cancelled or the track could not be made:
// the rip command then stops.
#pragma once

#include <QDialog>
#include <QEvent>
#include <QString>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class LorvaneBitrateDlg;

// Output types of a rip, in the order of the type box.
enum RipFileType { RipWav = 0, RipMp3, RipAac, RipMp4, RipM4a, RipWma, RipAif };
// The file name extension of a type (".wav", ...).
QString RipExtension(int fileType);
// The bitrate dialog mode a type needs; 0 for none.
int RipBitrateMode(int fileType);

class CLorvaneRipTrackProgressDlg : public QDialog {
    Q_OBJECT
public:
    // bitrate: the rip command's bitrate dialog (shown at the first track
    // that needs it, confirmed for the rest); may be null for WAV and AIF.
    CLorvaneRipTrackProgressDlg(const QString& source, int track, const QString& target, int fileType,
                                bool overwrite, LorvaneBitrateDlg* bitrate, QWidget* parent);

    // What happened, for the caller's messages and the tests.
    enum class Outcome { Pending, Done, Skipped, Cancelled, Failed, ConversionFailed };
    Outcome outcome() const { return result_; }

    QLabel* lbl_filepath = nullptr;
    QLabel* lbl_persent = nullptr;
    QProgressBar* progressBar = nullptr;
    QPushButton* pb_cancel = nullptr;

public slots:
    void cancelPressed();

protected:
    bool event(QEvent* e) override;

private:
    void start();
    void runStep();
    // Reads the track into a WAV at path (written to a temporary name first);
    // false when cancelled or failed (nothing is left at path then).
    bool readTrack(const QString& path);
    void finish(Outcome outcome);
    QString trackText() const;
    // The target, then "<name>-2.<suffix>", ...: where a rip goes when a file
    // appeared at the target while it ran.
    std::function<QString(int)> freeNames() const;
    // Says that a file appeared at the target and where the track went.
    void tellKeptBeside(const QString& kept);

    QString source;
    int track;
    QString target;
    int fileType;
    bool overwrite;
    bool mayReplace = true;  // the target may be replaced (it was there when the rip began)
    LorvaneBitrateDlg* bitrate;
    bool cancelled = false;
    Outcome result_ = Outcome::Pending;
};
