/*
 * The options dialog shows the seven folder settings and the program options read from gsettings.
 * OK checks every folder first; only when all of them pass does it write the folders and the
 * program options, then read the file back to warn the user when they did not reach the disk.
 * Restore Default Settings fills in the defaults and writes the program options at once, while the
 * folders are written only by a later OK. The tempo and zoom fields are clamped to their ranges
 * when editing ends.
 */
#include "defaultfilelocationsdlg.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>

#include "configuration.h"
#include "generalfuncs.h"
#include "writefailure.h"
#include "defaultfilelocationsdlgform.h"

namespace {
// The keys the dialog's program settings are written under.
const QStringList kProgramSettingKeys{"Lorvane 5/autoplayonopen",      "Lorvane 5/waveformscroll",
                                      "Lorvane 5/chordDetectionOn",    "Lorvane 5/performance_transcribe",
                                      "Lorvane 5/formantOnStatus",     "Lorvane 5/tempo_default_unit",
                                      "Lorvane 5/custom_tempo_values", "Lorvane 5/custom_zoom_values"};

// Folders are shown as the system writes them ("/" here).
QString shownPath(const QString& path) { return QDir::toNativeSeparators(path); }
// Stored folders always use '/', whatever was typed or browsed.
QString withSlashes(QString path) { return path.replace('\\', '/'); }

// A missing key, or no settings object at all, reads as 0, which checks the "off" button of a
// pair.
int intSetting(const char* key) { return gsettings ? gsettings->value(QString("Lorvane 5/") + key, 0).toInt() : 0; }

void checkPair(QAbstractButton* on, QAbstractButton* off, int value)
{
    // Any value other than 0 or 1 (for example 2) leaves both buttons unchecked.
    if (value == 1) on->setChecked(true);
    else if (value == 0) off->setChecked(true);
}

// An auto-exclusive radio button cannot be unchecked by setChecked(false), so exclusivity is
// turned off around the call.
void setChecked(QRadioButton* on, std::initializer_list<QRadioButton*> partners)
{
    on->setChecked(true);
    for (QRadioButton* p : partners) {
        p->setAutoExclusive(false);
        p->setChecked(false);
        p->setAutoExclusive(true);
    }
}

void uncheck(QRadioButton* b)
{
    b->setAutoExclusive(false);
    b->setChecked(false);
    b->setAutoExclusive(true);
}

QString folderMessage(const QString& what)
{
    return QStringLiteral(
               "The chosen %1 path was not found, and can not be used to store computer files.  Please pick a "
               "directory that is on a physical hard drive.")
        .arg(what);
}

// What is wrong with a folder that exists, or empty text. Every folder is
// named by its full path (the program's own folder is the working one); the
// working copies of songs need a Temp folder of their own that can be written.
QString folderProblem(const QString& what, const QString& path, bool temp)
{
    // Every folder must be a full path. The root and write checks below apply only to the Temp
    // folder.
    if (QDir::isRelativePath(path))
        return QStringLiteral("The %1 path \"%2\" is not a full path.  Please pick a folder by its full path, "
                              "beginning with \"/\".")
            .arg(what, path);
    if (!temp) return QString();
    // The canonical path also catches a link that leads to "/".
    if (QDir(path).isRoot() || QFileInfo(path).canonicalFilePath() == QLatin1String("/"))
        return QStringLiteral("The top folder \"/\" can not be used for %1.  Please pick a folder of its own, "
                              "such as one in your documents folder.")
            .arg(what);
    if (!QFileInfo(path).isWritable())
        return QStringLiteral("The %1 folder \"%2\" can not be written to.  Please pick a folder you may write to.")
            .arg(what, path);
    return QString();
}
}  // namespace

CDefaultFileLocationsDlg::CDefaultFileLocationsDlg(QWidget* parent, ScaleFactorConnector connectScaleFactor)
    : QDialog(parent), ui(new UiDefaultFileLocationsDlg)
{
    ui->setupUi(this);
    // Starts unchecked whatever the form sets, so only a stored value decides the choice.
    uncheck(ui->rbAutoPlayOn);
    setWindowTitle("Lorvane 5: Options");

    ui->leProjectFiles->setText(shownPath(GetFolderSetting("Project")));
    ui->leAudioFiles->setText(shownPath(GetFolderSetting("Audio")));
    ui->leExportFiles->setText(shownPath(GetFolderSetting("Export")));
    ui->leRecordFiles->setText(shownPath(GetFolderSetting("Recording")));
    ui->lePlaylistFiles->setText(shownPath(GetFolderSetting("Playlist")));
    ui->leCrashLogFiles->setText(shownPath(GetFolderSetting("CrashLog")));
    ui->leTempFiles->setText(shownPath(GetFolderSetting("Temp")));

    checkPair(ui->rbAutoPlayOn, ui->rbAutoPlayOff, intSetting("autoplayonopen"));
    checkPair(ui->rbWaveformOn, ui->rbWaveformOff, intSetting("waveformscroll"));
    checkPair(ui->rbChordDetectionOn, ui->rbChordDetectionOff, intSetting("chordDetectionOn"));
    checkPair(ui->rbFormantOn, ui->rbFormantOff, intSetting("formantOnStatus"));
    // 1 is T, 0 is P and -1 is V. Any other value leaves all three unchecked.
    switch (intSetting("performance_transcribe")) {
    case 1: ui->rbAlgo_T->setChecked(true); break;
    case 0: ui->rbAlgo_P->setChecked(true); break;
    case -1: ui->rbAlgo_V->setChecked(true); break;
    default: break;
    }
    // 1 means percent and 0 means BPM.
    checkPair(ui->rbPreset_Percent, ui->rbPreset_BPM, intSetting("tempo_default_unit"));

    const QString tempos =
        gsettings ? gsettings->value("Lorvane 5/custom_tempo_values", "20 30 40 50 75").toString() : "20 30 40 50 75";
    const QStringList tempoParts = tempos.split(' ');
    // Only exactly five space-separated parts fill the fields. Otherwise, for example with a
    // doubled space, the form's own texts stay.
    if (tempoParts.size() == 5) {
        QLineEdit* fields[] = {ui->leTempo1, ui->leTempo2, ui->leTempo3, ui->leTempo4, ui->leTempo5};
        for (int i = 0; i < 5; ++i) fields[i]->setText(tempoParts[i]);
    }
    const QString zooms = gsettings ? gsettings->value("Lorvane 5/custom_zoom_values", "0.1 0.5 1 5 10 50").toString()
                                    : "0.1 0.5 1 5 10 50";
    const QStringList zoomParts = zooms.split(' ');
    // The fifth of the six values has no field. saveProgramSettings always writes "10" in its
    // place.
    if (zoomParts.size() == 6) {
        ui->leZoom1->setText(zoomParts[0]);
        ui->leZoom2->setText(zoomParts[1]);
        ui->leZoom3->setText(zoomParts[2]);
        ui->leZoom4->setText(zoomParts[3]);
        ui->leZoom6->setText(zoomParts[5]);
    }
    confirmed = false;

    // Stored values outside the ranges are shown as they are until the field is edited.
    for (QLineEdit* f : {ui->leTempo1, ui->leTempo2, ui->leTempo3, ui->leTempo4, ui->leTempo5})
        connect(f, &QLineEdit::editingFinished, this, &CDefaultFileLocationsDlg::tempoValidator);
    for (QLineEdit* f : {ui->leZoom1, ui->leZoom2, ui->leZoom3, ui->leZoom4, ui->leZoom6})
        connect(f, &QLineEdit::editingFinished, this, &CDefaultFileLocationsDlg::zoomValidator);

    // The scale control is connected only when the caller passes a connector.
    if (connectScaleFactor) connectScaleFactor(ui->resizeComboBox, ui->resizeButtonOk, 0.01);
}

CDefaultFileLocationsDlg::~CDefaultFileLocationsDlg()
{
    // Settings are written only by an OK that passed its checks (and by
    // Restore Default Settings), never by closing after a failed OK.
    delete ui;
}

void CDefaultFileLocationsDlg::browse(QLineEdit* field)
{
    const QString chosen = BrowseForFolder(field->text());
    // An empty choice (the browser cancelled) leaves the field as it was.
    if (!chosen.isEmpty()) field->setText(chosen);
}

void CDefaultFileLocationsDlg::on_pbTempFiles_clicked() { browse(ui->leTempFiles); }
void CDefaultFileLocationsDlg::on_pbExportedFiles_clicked() { browse(ui->leExportFiles); }
void CDefaultFileLocationsDlg::on_pbAudioFiles_clicked() { browse(ui->leAudioFiles); }
void CDefaultFileLocationsDlg::on_pbProjectFiles_clicked() { browse(ui->leProjectFiles); }
void CDefaultFileLocationsDlg::on_pbPlaylistFiles_clicked() { browse(ui->lePlaylistFiles); }
void CDefaultFileLocationsDlg::on_pbRecordFiles_clicked() { browse(ui->leRecordFiles); }
void CDefaultFileLocationsDlg::on_pbCrashLogFiles_clicked() { browse(ui->leCrashLogFiles); }

QLineEdit* CDefaultFileLocationsDlg::folderField(const QString& kind) const
{
    const struct {
        const char* kind;
        QLineEdit* field;
    } fields[] = {{"Project", ui->leProjectFiles}, {"Audio", ui->leAudioFiles},   {"Export", ui->leExportFiles},
                  {"Temp", ui->leTempFiles},       {"Playlist", ui->lePlaylistFiles},
                  {"Recording", ui->leRecordFiles}, {"CrashLog", ui->leCrashLogFiles}};
    for (const auto& f : fields) {
        if (kind == QLatin1String(f.kind)) return f.field;
    }
    // Null for any kind the dialog has no field for, such as "Sniffer".
    return nullptr;
}

void CDefaultFileLocationsDlg::on_pbOk_clicked()
{
    confirmed = true;
    struct Folder {
        QLineEdit* field;
        const char* key;
        const char* what;
        QString path;
    };
    Folder folders[] = {
        {ui->leProjectFiles, "ProjectFilePath", "Project Files", {}},
        {ui->leAudioFiles, "AudioFilePath", "Audio Files", {}},
        {ui->leExportFiles, "ExportFilePath", "Export Files", {}},
        {ui->leTempFiles, "TempFilePath", "Temp Files", {}},
        {ui->lePlaylistFiles, "PlaylistFilePath", "Playlist Files", {}},
        {ui->leRecordFiles, "RecordingFilePath", "Record Files", {}},
        {ui->leCrashLogFiles, "CrashLogFilePath", "Crash Logs File", {}},
    };
    // All paths are normalised before any check, so the checks and the stored values see the same
    // text.
    for (Folder& f : folders) {
        f.path = withSlashes(f.field->text());
        AddSlashToDriveLetter(f.path);
    }
    // Checked in the listed order. The first problem shows a message, focuses its field and
    // returns before anything has been written.
    for (Folder& f : folders) {
        QString problem;
        if (f.path.isEmpty() || !DirExists(f.path)) problem = folderMessage(f.what);
        else problem = folderProblem(f.what, f.path, f.field == ui->leTempFiles);
        if (!problem.isEmpty()) {
            ShowMessageBox(this, kProgramTitle, problem, QMessageBox::Ok);
            f.field->setFocus();
            confirmed = false;
            return;
        }
    }
    QStringList keys;
    if (gsettings) {
        for (const Folder& f : folders) {
            // Each setValue syncs the file, so a failure part way through can leave some folders
            // written and others not.
            gsettings->setValue(QString("Lorvane 5/") + f.key, f.path);
            keys << QString("Lorvane 5/") + f.key;
        }
    }
    saveProgramSettings();
    // A configuration file that could not be written (a full disk) keeps
    // what it held: the choices hold for this run, and the user knows.
    if (gsettings && !gsettings->keysOnDisk(keys + kProgramSettingKeys)) {
        const FileWriteFailure full = FolderFullFailure(gsettings->fileName());
        ShowMessageBox(this, kProgramTitle,
                       "The options could not be saved in the configuration file:\n\n\t" + gsettings->fileName() +
                           "\n\n" +
                           (full.failed() ? WriteFailureReason(full)
                                          : QStringLiteral("Is the disk full, or the file write protected?")) +
                           "\n\nThey apply until the program ends.");
    }
    // Closes even when the save failed: the values are already in the settings object and hold for
    // this run.
    accept();
}

void CDefaultFileLocationsDlg::on_pbCancel_clicked()
{
    confirmed = false;
    reject();
}

// The program options are written at once, even if the dialog is cancelled afterwards. The folder
// fields are only filled in and need an OK to be stored.
void CDefaultFileLocationsDlg::on_restoreButton_clicked()
{
    setChecked(ui->rbAlgo_P, {ui->rbAlgo_T, ui->rbAlgo_V});
    setChecked(ui->rbPreset_Percent, {ui->rbPreset_BPM});
    setChecked(ui->rbAutoPlayOn, {ui->rbAutoPlayOff});
    setChecked(ui->rbWaveformOff, {ui->rbWaveformOn});
    setChecked(ui->rbFormantOn, {ui->rbFormantOff});
    setChecked(ui->rbChordDetectionOn, {ui->rbChordDetectionOff});
    const char* tempos[] = {"20", "30", "50", "75", "90"};
    QLineEdit* tempoFields[] = {ui->leTempo1, ui->leTempo2, ui->leTempo3, ui->leTempo4, ui->leTempo5};
    for (int i = 0; i < 5; ++i) tempoFields[i]->setText(tempos[i]);
    // Five values for the five zoom fields. The "10" that saveProgramSettings inserts makes the
    // stored text "0.1 0.5 1 5 10 50".
    const char* zooms[] = {"0.1", "0.5", "1", "5", "50"};
    QLineEdit* zoomFields[] = {ui->leZoom1, ui->leZoom2, ui->leZoom3, ui->leZoom4, ui->leZoom6};
    for (int i = 0; i < 5; ++i) zoomFields[i]->setText(zooms[i]);
    const QString docs = GetStandardFolder(kDocumentsFolder);
    ui->leProjectFiles->setText(docs + "/project");
    ui->leAudioFiles->setText(docs + "/audio");
    ui->leExportFiles->setText(docs + "/export");
    ui->leRecordFiles->setText(docs + "/recording");
    ui->lePlaylistFiles->setText(docs + "/playlists");
    ui->leCrashLogFiles->setText(docs + "/crash_logs");
    ui->leTempFiles->setText(docs + "/temp");
    saveProgramSettings();
}

void CDefaultFileLocationsDlg::saveProgramSettings()
{
    // Writes nothing without a settings object, so OK's read-back is skipped as well.
    if (!gsettings) return;
    gsettings->setValue("Lorvane 5/autoplayonopen", ui->rbAutoPlayOn->isChecked() ? 1 : 0);
    gsettings->setValue("Lorvane 5/waveformscroll", ui->rbWaveformOn->isChecked() ? 1 : 0);
    gsettings->setValue("Lorvane 5/chordDetectionOn", ui->rbChordDetectionOn->isChecked() ? 1 : 0);
    // With no algorithm chosen (an unknown stored value) the default, P, is written.
    int algorithm = 0;
    if (ui->rbAlgo_T->isChecked()) algorithm = 1;
    else if (ui->rbAlgo_V->isChecked()) algorithm = -1;
    gsettings->setValue("Lorvane 5/performance_transcribe", algorithm);
    gsettings->setValue("Lorvane 5/formantOnStatus", ui->rbFormantOn->isChecked() ? 1 : 0);
    gsettings->setValue("Lorvane 5/tempo_default_unit", ui->rbPreset_Percent->isChecked() ? 1 : 0);
    const QStringList tempos{ui->leTempo1->text(), ui->leTempo2->text(), ui->leTempo3->text(), ui->leTempo4->text(),
                             ui->leTempo5->text()};
    gsettings->setValue("Lorvane 5/custom_tempo_values", tempos.join(' '));
    // The fifth zoom preset is always written as "10", since no field holds it.
    const QStringList zooms{ui->leZoom1->text(), ui->leZoom2->text(), ui->leZoom3->text(),
                            ui->leZoom4->text(), "10",                ui->leZoom6->text()};
    gsettings->setValue("Lorvane 5/custom_zoom_values", zooms.join(' '));
}

void CDefaultFileLocationsDlg::tempoValidator()
{
    auto* field = qobject_cast<QLineEdit*>(sender());
    if (!field) return;
    // Text that is not a number reads as 0 and becomes "20". "150" becomes "100", and the second
    // check then leaves it there.
    if (field->text().toInt() > 100) field->setText("100");
    if (field->text().toInt() < 20) field->setText("20");
}

void CDefaultFileLocationsDlg::zoomValidator()
{
    auto* field = qobject_cast<QLineEdit*>(sender());
    if (!field) return;
    // Zoom presets are seconds from 0.01 to 600; anything else would reach the
    // chart as a zero or absurd view width.
    bool ok = false;
    const double seconds = field->text().trimmed().toDouble(&ok);
    // Text that does not parse becomes "1". "0.001" becomes "0.01" and "700" becomes "600". A
    // value in range keeps any spaces typed around it.
    if (!ok) field->setText("1");
    else if (seconds < 0.01) field->setText("0.01");
    else if (seconds > 600) field->setText("600");
}
