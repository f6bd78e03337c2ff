// The "Record" window: records a take (new file, into the current song, or
// an overdub recorded while the song plays), shows the measured time and two
// level meters, previews, discards or keeps the take. A kept take is handed
// on as a CRecordInfo through onRecordSaved; the dialog never deletes a take
// it has handed on, only takes it made and the user did not keep.
#pragma once

#include "audiorecorder.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>

#include <memory>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class CRecordLevelMeter;

// A kept take and where it goes. The receiver owns it.
struct CRecordInfo {
    bool overdub = false;
    int mode = 0;         // 0 new file (also an overdub), 1 beginning, 2 end, 3 current position, 4 specified time
    QString file;
    double position = 0;  // seconds: the typed time (mode 4) or where the overdub's song started
};

// What the dialog needs of the window that owns it.
class RecordHost {
public:
    virtual ~RecordHost() = default;
    virtual bool isSongOpen() = 0;
    virtual int songSampleRate() = 0;
    // True when the song plays at its own tempo and pitch (an overdub needs it).
    virtual bool songAtOwnTempoAndPitch() = 0;
    virtual double playSongFromRecord() = 0;  // the position it plays from, seconds
    virtual void pauseSongFromRecord() = 0;
    virtual void stopSongFromRecord() = 0;
};

class CRecordDialog : public QDialog {
    Q_OBJECT
public:
    // The dialog owns its host.
    CRecordDialog(std::unique_ptr<RecordHost> host, QWidget* parent);
    ~CRecordDialog() override;

    void resetDialog();
    bool confirmDiscard();
    CAudioRecorder& recorder() { return recorder_; }
    // The take's measured time as shown ("0:01:05.43").
    static QString formatRecordTime(qint64 ms);

    QComboBox* cbDestination = nullptr;
    QComboBox* cbAttributes = nullptr;
    QComboBox* cbPosition = nullptr;
    QLineEdit* editPosition = nullptr;
    QPushButton* pbStart = nullptr;
    QPushButton* pbPause = nullptr;
    QPushButton* pbStop = nullptr;
    QLabel* lblRecTime = nullptr;
    QLabel* lblRecAttributes = nullptr;
    QWidget* lMeterContainer = nullptr;
    QWidget* rMeterContainer = nullptr;
    QGroupBox* gbRecordType = nullptr;
    QGroupBox* gbWithCurrentRecording = nullptr;
    QPushButton* pbPreview = nullptr;
    QPushButton* pbStartOver = nullptr;
    QPushButton* pbKeep = nullptr;
    QPushButton* pbRecordingDevices = nullptr;
    QPushButton* pbRecordLevel = nullptr;
    QPushButton* pbClose = nullptr;
    CRecordLevelMeter* leftMeter = nullptr;
    CRecordLevelMeter* rightMeter = nullptr;

signals:
    void onRecordSaved(CRecordInfo* info);

public slots:
    void on_cbDestination_currentIndexChanged(int index);
    void on_cbAttributes_currentIndexChanged(int index);
    void on_cbPosition_currentIndexChanged(int index);
    void on_pbStart_clicked();
    void on_pbPause_clicked();
    void on_pbStop_clicked();
    void on_pbPreview_clicked();
    void on_pbStartOver_clicked();
    void on_pbKeep_clicked();
    void on_pbRecordingDevices_clicked();
    void on_pbRecordLevel_clicked();
    void on_pbClose_clicked();
    void updateLevelMeters(float left, float right);
    void onRecordTimeUpdated();
    void onRecordingFailed(const QString& reason);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildForm();
    bool startRecordingByDefault();
    bool overdub() const;
    void endTake();  // stops capture, counter, meters and an overdub's song
    static QString newTakePath();

    std::unique_ptr<RecordHost> host;
    CAudioRecorder recorder_{QString()};
    QTimer timeCounter;
    QElapsedTimer running;   // runs while the take records (not while paused)
    qint64 elapsedBefore = 0;  // ms recorded before the last pause
    bool paused = false;
    bool takePending = false;
    double overdubStart = 0;
};
