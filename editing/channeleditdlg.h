// The question asked before audio is inserted into the song: where to insert
// it and, when the file and the song differ in channel count, which channel
// takes it (and whether the other channel keeps in step).
#pragma once

#include <QDialog>

class QButtonGroup;
class QCheckBox;

class CChannelEditDlg : public QDialog {
    Q_OBJECT
public:
    enum Channel { Left = 0, Right = 1, Both = 2 };
    enum Position { CurrentPosition = 0, Beginning = 1, End = 2 };

    // prompt: the window title; channelPreset 0 disables the channel choice,
    // 1, 2, 3 select Left, Right, Both.
    CChannelEditDlg(const QString& prompt, int channelPreset, QWidget* parent = nullptr);

    int destinationChannel() const { return channel; }
    int position() const { return where; }
    // The sync box is on, or Both is chosen.
    bool maintainSync() const;

private slots:
    void onDestinationChannelChanged(bool);
    void onDestinationPositionChanged(bool);
    void on_btnOk_clicked();
    void on_btnCancel_clicked();

private:
    QButtonGroup* channels = nullptr;
    QButtonGroup* positions = nullptr;
    QCheckBox* sync = nullptr;
    int channel = Both;
    int where = CurrentPosition;
};
