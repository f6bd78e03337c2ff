// The question asked before deleting a highlight that covers one channel of
// a stereo song: delete it and lose the channels' sync, silence it instead,
// or cancel.
#pragma once

#include <QDialog>

class ChannelDeleteDlg : public QDialog {
    Q_OBJECT
public:
    enum Choice { Cancel = -1, DeleteLosingSync = 0, SilenceSelection = 1 };

    explicit ChannelDeleteDlg(QWidget* parent = nullptr);
    // The choice once exec returned (Cancel when the window was closed).
    int result() const { return choice; }

private slots:
    void on_btnDelete_clicked();
    void on_btnSilenceSelection_clicked();
    void on_btnCancel_clicked();

private:
    int choice = Cancel;
};
