// The "Rip CD Track" dialog: choose a CD drive (or a CUE/BIN image), see its
// tracks named from CD-Text, from the online disc database or by a base
// name, preview one, and rip the selected tracks to WAV, MP3, AAC, MP4, M4A,
// WMA or AIF into a folder, one progress dialog per track.
#pragma once

#include <QDialog>
#include <QStringList>

#include "previewplayer.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class LorvaneBitrateDlg;

class CLorvaneRipCDTrackDlg : public QDialog {
    Q_OBJECT
public:
    explicit CLorvaneRipCDTrackDlg(QWidget* parent);
    ~CLorvaneRipCDTrackDlg() override;

    // Adds a CD image (a .cue file) as a source and selects it.
    void addImageSource(const QString& cuePath);
    // The destination of the rips of this run (the Audio folder at first).
    static QString& destinationFolder();

    QComboBox* cb_cdDrive = nullptr;
    QListWidget* lw_cdtrack = nullptr;
    QCheckBox* chb_useLookup = nullptr;
    QRadioButton* rb_freedb = nullptr;
    QRadioButton* rb_cdtext = nullptr;
    QLineEdit* le_baseFilename = nullptr;
    QComboBox* cb_filetype = nullptr;
    QLineEdit* le_wheretosave = nullptr;
    QPushButton* pb_browse = nullptr;
    QPushButton* pb_image = nullptr;
    QCheckBox* chb_overwrite = nullptr;
    QCheckBox* chb_autoplay = nullptr;
    QPushButton* pb_riptrack = nullptr;
    QPushButton* pb_close = nullptr;
    LorvaneBitrateDlg* bitrateDialog() const { return ripBitrate; }

public slots:
    void uselookup(bool on);
    void freedbSet(bool on);
    void cdtextSet(bool on);
    void cdTrackSelectionChanged();
    void cdDriveChanged(int index);
    void browse();
    void browseImage();
    void autoplayToggled(bool on);
    void overwriteToggled(bool on);
    void riptrack();
    void cdFiletypeChanged(int index);

private:
    void buildForm();
    void populateDriveList();
    void refreshTrackList();
    QString currentSource() const;

    int fileType = 0;
    bool overwrite = false;
    SimpleStreamPlayer preview;
    QStringList sources;  // one per drive box entry: a device or an image
    QStringList imageSources;  // the images among them
    LorvaneBitrateDlg* ripBitrate = nullptr;
};
