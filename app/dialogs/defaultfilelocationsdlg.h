// The Options dialog: default folders, the settings new songs start with, and
// the size of the control panel.
#pragma once

#include <QDialog>
#include <functional>

class QComboBox;
class QLineEdit;
class QPushButton;
class UiDefaultFileLocationsDlg;

class CDefaultFileLocationsDlg : public QDialog {
    Q_OBJECT
public:
    // connectScaleFactor wires the resizing combo box and its button to the
    // control panel (the panel applies the chosen size at once).
    using ScaleFactorConnector = std::function<void(QComboBox*, QPushButton*, double step)>;
    explicit CDefaultFileLocationsDlg(QWidget* parent, ScaleFactorConnector connectScaleFactor = {});
    ~CDefaultFileLocationsDlg() override;

    void saveProgramSettings();
    UiDefaultFileLocationsDlg* form() const { return ui; }
    // The folder field of a kind ("Temp", "Audio", ...), null for an unknown kind.
    QLineEdit* folderField(const QString& kind) const;

public slots:
    void on_pbOk_clicked();
    void on_pbTempFiles_clicked();
    void on_pbExportedFiles_clicked();
    void on_pbAudioFiles_clicked();
    void on_pbProjectFiles_clicked();
    void on_pbPlaylistFiles_clicked();
    void on_pbCancel_clicked();
    void on_pbRecordFiles_clicked();
    void on_pbCrashLogFiles_clicked();
    void on_restoreButton_clicked();
    void tempoValidator();
    void zoomValidator();

private:
    void browse(QLineEdit* field);

    UiDefaultFileLocationsDlg* ui;
    bool confirmed = false;
};
