// The main window's Export menu: the current loop, all loops (in one file or
// one file each) and the entire song, rendered as practised (tempo, pitch,
// formant, vocal reduction, equaliser and volume of the song and of each
// loop) to WAV, or through the converter to MP3, AAC, MP4, M4A, AIF or WMA.
#include "mainwindow.h"

#include "atomicfile.h"
#include "configuration.h"
#include "converterarguments.h"
#include "exportplan.h"
#include "exportrender.h"
#include "generalfuncs.h"
#include "logging.h"
#include "messageservice.h"
#include "lorvanebitratedlg.h"
#include "lorvaneimportprogressdlg.h"
#include "stretchplayer.h"
#include "vocalreductioncontroller.h"
#include "wavectrl.h"
#include "writefailure.h"

#include <QBoxLayout>
#include <QCursor>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>

namespace {

// Suffixes that a typed name may keep as they are, matching the formats in exportFileFilter.
const QStringList kExportSuffixes = {"wav", "mp3", "aac", "mp4", "m4a", "aif", "wma"};

void warn(QWidget* parent, const QString& title, const QString& text)
{
    MessageRequest request;
    request.title = title;
    request.text = text;
    request.icon = QMessageBox::Warning;
    // The message goes through MessageService with a warning icon, rather than ShowMessageBox.
    MessageService::ask(parent, request);
}

// my.take.mp3 -> my (everything after the file name's first dot goes).
QString stripCompleteSuffix(const QString& path)
{
    const QFileInfo info(path);
    if (info.completeSuffix().isEmpty()) return path;
    // A path with no suffix is returned unchanged.
    return QDir(info.path()).filePath(info.baseName());
}

// take.wav -> take3.wav: the number goes before the file name's last suffix.
QString numberedName(const QString& path, int number)
{
    const QFileInfo info(path);
    const QString suffix = info.suffix();
    const QString base = suffix.isEmpty() ? info.fileName() : info.fileName().left(info.fileName().size() - suffix.size() - 1);
    // The number goes before the last suffix only: "a.b.wav" with 3 becomes "a.b3.wav", and "take"
    // with no suffix becomes "take3".
    return QDir(info.path()).filePath(base + QString::number(number) + (suffix.isEmpty() ? "" : "." + suffix));
}

// Puts the equaliser preset and vocal reduction of each piece on the render
// stream and shows the progress on the status line.
class WindowExportHost : public ExportRenderHost {
public:
    // tags may be null, as for the intermediate WAV of a converted export. finishExportFile then
    // writes nothing.
    WindowExportHost(MainWindow* window, VocalReductionController* vocalReduction, CSongTags* tags)
        : window(window), vocalReduction(vocalReduction), tags(tags)
    {
    }
    void applyExportEffects(lvaudio::Handle stream, const ExportSection& values) override
    {
        window->applyEqPresetForExport(stream, values.eqPreset);
        if (vocalReduction) vocalReduction->ApplyVRValueForExport(stream, values.vocalReduction);
    }
    void removeExportEffects(lvaudio::Handle stream) override
    {
        // A zero stream with a default preset clears the equaliser set for the export.
        window->applyEqPresetForExport(0, LV_PRESET_DATA());
        if (vocalReduction) vocalReduction->RemoveVRFromExport(stream);
    }
    bool exportProgress(double done) override
    {
        // Progress is counted in tenths of a percent: 0.4567 gives 456, shown as "45.6 %". The
        // status line changes only when that count changes, and shown starting at -1 makes the
        // first report always show.
        const int tenths = int(done * 1000.0);
        if (tenths != shown) {
            shown = tenths;
            window->changeStatusText(QString::asprintf("Export... %.1f %%", tenths / 10.0));
        }
        // This host never asks the render to stop.
        return true;
    }
    void finishExportFile(const QString& path) override
    {
        if (tags) tags->WriteTags(path);
    }

private:
    MainWindow* window;
    VocalReductionController* vocalReduction;
    CSongTags* tags;
    int shown = -1;
};

}  // namespace

QString MainWindow::exportFileFilter()
{
    return "WAV (*.wav);;MP3 (*.mp3);;AAC (*.aac);;MP4 (*.mp4);;M4A (*.m4a);;AIF (*.aif);;WMA (*.wma)";
}

void MainWindow::createExportMenu()
{
    const double seconds = engine->BytesToSeconds(sliderBytes());
    QString label = "none";
    // The label comes from the only loop, else the loop under the position slider, else
    // currentLoop, else "none".
    if (chart->GetLoopCount() == 1) {
        label = chart->GetLoopName(0);
    } else if (chart->GetLoopIndexAt(seconds, true) >= 0) {
        label = chart->GetLoopName(chart->GetLoopIndexAt(seconds, true));
    } else if (currentLoop >= 0) {
        label = chart->GetLoopName(currentLoop);
    }
    QMenu menu(this);
    connect(menu.addAction(QString("&Current Loop [%1]").arg(MenuLiteral(label))), &QAction::triggered, this,
            &MainWindow::onMenu_exportCurrentLoop);
    connect(menu.addAction("&All Loops"), &QAction::triggered, this, &MainWindow::onMenu_exportAllLoops);
    connect(menu.addAction("All Loops - &One at a time"), &QAction::triggered, this,
            &MainWindow::onMenu_exportAllAtOneTime);
    connect(menu.addAction("&Entire Song"), &QAction::triggered, this, &MainWindow::onMenu_exportEntireSong);
    menu.addSeparator();
    connect(menu.addAction("&Portable Lorvane Project"), &QAction::triggered, this,
            &MainWindow::onMenu_exportPortableProject);
    execBarMenu(&menu, "export");
}

bool MainWindow::checkExportSong(bool asMessageBox)
{
    // An open song is all that is needed. asMessageBox only chooses between ShowMessageBox and the
    // MessageService warning.
    if (engine->IsOpen()) return true;
    if (asMessageBox) ShowMessageBox(this, "No Audio Files Open", "Please open an Audio File first, thanks.");
    else warn(this, "No Audio Files Open", "Please open an Audio File first, thanks.");
    return false;
}

void MainWindow::onMenu_exportEntireSong()
{
    if (!checkExportSong(false)) return;
    const QString target = chooseWavExportTarget("Export Song As...", false);
    if (target.isEmpty()) return;
    // Resetting to -1 makes exportAudioFile ask for a bitrate if the target is lossy.
    exportBitrate = -1;
    exportAudioFile(target, kExportEntireSong);
}

bool MainWindow::checkExportLoops()
{
    if (!checkExportSong(false)) return false;
    if (chart->GetLoopCount() == 0) {
        warn(this, "Export Loop", "No Loops have been defined.  Please create some Loops first, thanks.");
        return false;
    }
    // With several loops this check does not apply; exporting one at a time skips incomplete loops
    // itself.
    if (chart->GetLoopCount() == 1 && !chart->GetLoop(0)->IsComplete()) {
        warn(this, "Export Loop", "A loop is not completed. Please complete this loop first, thanks.");
        return false;
    }
    return true;
}

void MainWindow::onMenu_exportAllLoops()
{
    if (!checkExportLoops()) return;
    const QString target = chooseWavExportTarget("Export All Loops As...", true);
    if (target.isEmpty()) return;
    exportBitrate = -1;
    exportAudioFile(target, kExportAllLoops);
}

void MainWindow::onMenu_exportAllAtOneTime()
{
    LV_DEBUG("Export all loops, one at a time");
    if (!checkExportLoops()) return;
    const QString target = chooseWavExportTarget("Export All Loops As...", true);
    if (target.isEmpty()) return;
    exportBitrate = -1;
    // The bitrate is asked for once, at the first file, and reused for the rest, because
    // exportAudioFile only asks while it is -1. Cancelling that dialog makes exportAudioFile
    // return false and stops the loop. For example, with loop 1 incomplete and target "take.wav",
    // take1.wav is skipped and take2.wav is written.
    for (int i = 0; i < chart->GetLoopCount(); ++i) {
        // Incomplete loops are skipped but keep their numbers.
        if (chart->GetLoop(i)->IsComplete() && !exportAudioFile(numberedName(target, i + 1), i)) break;
    }
    // The bitrate is reset so the next export asks again.
    exportBitrate = -1;
}

void MainWindow::onMenu_exportCurrentLoop()
{
    if (!checkExportSong(true)) return;
    if (chart->GetLoopCount() == 0) {
        ShowMessageBox(this, "Export Loop", "No Loops have been defined. Please create some Loops first, thanks.");
        return;
    }
    int index = 0;
    // With a single loop, that loop is exported wherever the position is.
    if (chart->GetLoopCount() > 1) {
        index = chart->GetLoopIndexAt(engine->BytesToSeconds(sliderBytes()), true);
        // No loop under the position falls back to currentLoop.
        if (index < 0) index = currentLoop;
        if (index < 0 || index >= chart->GetLoopCount()) {
            warn(this, "Export Loop", "Please put the Position indicator between a Loop first, thanks.");
            return;
        }
    }
    if (!chart->GetLoop(index)->IsComplete()) {
        warn(this, "Export Loop", "The selected loop is not completed. please complete this loop first, thanks.");
        return;
    }
    const QString target = chooseWavExportTarget(QString("Export Loop \"%1\" As...").arg(chart->GetLoopName(index)), true);
    if (target.isEmpty()) return;
    exportBitrate = -1;
    exportAudioFile(target, index);
}

QString MainWindow::chooseWavExportTarget(const QString& title, bool stripSuffix)
{
    pauseIfPlaying();
    const QString initial = QDir(GetFolderSetting("Export")).filePath(workFiles.GetSourceBaseName() + ".wav");
    for (;;) {
        // The filter starts at WAV on every round, including after a rejected name.
        QString filter = "WAV (*.wav)";
        QString name = chooseExportDuplicateCount(title, initial, exportFileFilter(), &filter, stripSuffix);
        if (name.isEmpty()) return QString();
        // A name typed with one of the export formats' suffixes keeps it;
        // otherwise the chosen filter's suffix is added.
        const QString typed = QFileInfo(name).suffix().toLower();
        // The first three letters of a filter are its suffix, since every filter name in
        // exportFileFilter has three letters. With stripSuffix, "song.mp3" chosen under "MP3
        // (*.mp3)" becomes "song" and then "song.mp3". Without it, "song.flac" under WAV becomes
        // "song.flac.wav".
        if (stripSuffix || !kExportSuffixes.contains(typed)) name += "." + filter.left(3).toLower();
        // Case is ignored in the comparison. A clash shows the warning and opens the dialog again.
        if (name.compare(workFiles.GetAudioFilePath(), Qt::CaseInsensitive) == 0) {
            warn(this, "Duplicate File Name",
                 "The Destination File Name is the same as the Source File Name.  Please use a different File "
                 "Name, thanks.");
            continue;
        }
        return name;
    }
}

QString MainWindow::chooseExportDuplicateCount(const QString& title, const QString& initialPath, const QString& filter,
                                               QString* selectedFilter, bool stripSuffix)
{
    // The count starts at 1 for each dialog, and the spin box's slot updates it. Its range of 1 to
    // 100 matches ExportRenderSettings::passes.
    exportDuplicateCount = 1;
    QFileDialog dialog(this, title, initialPath, filter);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setViewMode(QFileDialog::List);
    if (selectedFilter && !selectedFilter->isEmpty()) dialog.selectNameFilter(*selectedFilter);
    dialog.selectFile(QFileInfo(initialPath).fileName());

    auto* spin = new QSpinBox(&dialog);
    spin->setObjectName("exportDuplicateCount");
    spin->setRange(1, 100);
    spin->setValue(1);
    auto* label = new QLabel("Export Duplicate Count", &dialog);
    // The spin box is added to whichever layout type the non-native dialog uses. With neither
    // type, it is not placed in the layout.
    if (auto* box = qobject_cast<QVBoxLayout*>(dialog.layout())) {
        auto* row = new QHBoxLayout;
        row->addWidget(spin);
        row->addWidget(label);
        box->addLayout(row);
    } else if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
        const int row = grid->rowCount();
        grid->addWidget(label, row, 0);
        grid->addWidget(spin, row, 1);
    }
    connect(spin, qOverload<int>(&QSpinBox::valueChanged), this, &MainWindow::onExportDuplicateCount_ValueChanged);

    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty() || dialog.selectedFiles().first().isEmpty())
        return QString();
    if (selectedFilter) *selectedFilter = dialog.selectedNameFilter();
    const QString name = dialog.selectedFiles().first();
    // With stripSuffix, everything after the file name's first dot is dropped;
    // chooseWavExportTarget adds a suffix back.
    return stripSuffix ? stripCompleteSuffix(name) : name;
}

void MainWindow::onExportDuplicateCount_ValueChanged(int value) { exportDuplicateCount = value; }

bool MainWindow::exportAudioFile(const QString& target, int selector)
{
    const QString source = workFiles.GetWorkFilePath();
    const QString ext = QFileInfo(target).suffix().toLower();
    const bool aac = ext == "aac" || ext == "m4a";
    if (ext == "aif") {
        // AIF is always written at 1411 kbps, without asking.
        exportBitrate = 1411;
    } else if (ext != "wav" && exportBitrate == -1) {
        // aac and m4a take AAC rates, wma takes WMA rates, and mp3 and mp4 take MP3 rates.
        LorvaneBitrateDlg dialog(aac ? LorvaneBitrateDlg::Aac : ext == "wma" ? LorvaneBitrateDlg::Wma
                                                                             : LorvaneBitrateDlg::Mp3,
                                 this);
        // On Cancel, exportBitrate stays -1 and nothing is written.
        if (dialog.exec() != QDialog::Accepted) return false;
        exportBitrate = dialog.bitrate;
    }
    if (ext == "wav") {
        // WAV is rendered straight to the target, with the song's tags.
        if (!saveAudioDataWAVAll(source, target, selector, &songTags)) return false;
        changeStatusText("Export Completed");
        return true;
    }

    // Rendered to a WAV of its own in the Temp folder, then converted.
    QTemporaryFile reserve(QDir(GetFolderSetting("Temp")).filePath("export-XXXXXX.wav"));
    // The reserved name outlives the QTemporaryFile object, so the renderer can write to it by
    // name. The scope guard below removes it on every return.
    reserve.setAutoRemove(false);
    if (!reserve.open()) {
        ShowMessageBox(this, "Lorvane 5", "Can't create the output file:\n\n   " + reserve.fileTemplate());
        return false;
    }
    const QString intermediate = reserve.fileName();
    reserve.close();
    MarkTempFileMade(intermediate);
    const auto removeIntermediate = qScopeGuard([&] { QFile::remove(intermediate); });
    // No tags are written here; they go into the converted file.
    if (!saveAudioDataWAVAll(source, intermediate, selector)) return false;

    QString options;
    // For example, AAC at 158 gives "-c:a aac -b:a 158k", and MP3 at 192 gives "-ab 192k -f mp3".
    // WMA passes its rate in bits per second plus WmaRateArguments for the song's sample rate.
    if (aac) options = QString("-c:a aac -b:a %1k").arg(exportBitrate);
    else if (ext == "wma")
        options = (QStringList{"-ab", QString::number(exportBitrate), "-acodec", "wmav2"} +
                   WmaRateArguments(engine->streamState->channelInfo.freq))
                      .join(' ');
    else if (ext == "aif") options = "-ab 1411k -f aiff";
    else options = QString("-ab %1k -f %2").arg(exportBitrate).arg(ext);
    return exportWavFileToAny(intermediate, target, aac, options);
}

bool MainWindow::exportWavFileToAny(const QString& input, const QString& target, bool aac, const QString& options)
{
    LV_DEBUG("Exporting...");
    // The converter writes a file of its own beside the target, which takes
    // the target's place only when complete: a failed or cancelled run never
    // costs the file that was there.
    // It is made here, held while the converter writes it (the converter
    // always overwrites), and keeps the target's suffix, which tells the
    // converter the format.
    HeldTemporary held;
    const QString suffix = QFileInfo(target).suffix();
    // The held file sits in the target's folder, so the final rename stays within one folder.
    if (!held.create(QFileInfo(target).absolutePath(), QStringLiteral(".lvpart-"),
                     suffix.isEmpty() ? QString() : "." + suffix)) {
        FileWriteFailure failure;
        failure.step = FileWriteStep::Create;
        // errno is read right after the failed create, before any other call can change it.
        failure.error = errno;
        failure.path = target;
        changeStatusText("Export Failed");
        ShowMessageBox(this, "Export Failed", "Could not save the exported file:\n\n   " + target + "\n\n" +
                                                  WriteFailureReason(failure));
        return false;
    }
    const QString partial = held.path();
    const auto removePartial = qScopeGuard([&] { held.remove(); });
    LorvaneImportProgressDlg dialog("Export", "Exporting:", QString("Saving to \"%1\"").arg(target), input, partial,
                                    gsettings ? gsettings->value("Lorvane 5/FFMpegAud", "-ab 192k").toString()
                                              : QString(),
                                    this);
    QStringList args{"-i", input};
    if (!aac) args << "-y";
    // The options are built with single spaces, so a plain split yields no empty arguments.
    args << options.split(' ') << partial;
    // The list is not empty, so init uses it instead of DefaultArguments.
    dialog.init(args);
    const int result = dialog.exec();
    // Only Cancel rejects; the converter ending, whether it worked or not, accepts the dialog.
    if (result == QDialog::Rejected) {
        MessageRequest request;
        request.title = "Lorvane 5";
        request.text = "Import canceled.";
        request.icon = QMessageBox::Information;
        MessageService::ask(this, request);
        LV_DEBUG("Canceled");
        changeStatusText("Export Failed");
        return false;
    }
    FileWriteFailure failure;
    if (!dialog.ConverterSucceeded()) {
        // The converter says no more than that it failed: a disk without
        // room is the likely cause when there is none left.
        failure = FolderFullFailure(target);
    } else {
        // The tags go into the converted file before it takes the target's
        // place: the target is never changed in place, so a kill at any
        // moment leaves the previous export or the new one, whole.
        songTags.WriteTags(partial);
        if (!held.commit(target)) {
            // A rename that failed leaves the target as it was; the scope guard removes the held
            // file.
            failure.step = FileWriteStep::Rename;
            failure.error = errno;
            failure.path = target;
        }
    }
    // Either a converter failure or a failed rename reaches here, and the message wording tells
    // which.
    if (!dialog.ConverterSucceeded() || failure.failed()) {
        LV_DEBUG("Failed");
        changeStatusText("Export Failed");
        ShowMessageBox(this, "Export Failed",
                       (dialog.ConverterSucceeded() ? "Could not save the exported file:\n\n   "
                                                    : "The converter could not write the file:\n\n   ") +
                           target + (failure.failed() ? "\n\n" + WriteFailureReason(failure) : QString()));
        return false;
    }
    changeStatusText("Export Completed");
    LV_DEBUG("Done");
    return true;
}

bool MainWindow::saveAudioDataWAVAll(const QString& source, const QString& target, int selector, CSongTags* tags)
{
    QVector<ExportSection> loops;
    for (int i = 0; i < chart->GetLoopCount(); ++i) {
        ExportSection s;
        chart->GetLoopValues(i, &s.start, &s.end, &s.pitch, &s.tempo, &s.vocalReduction, &s.eqPreset, nullptr, nullptr,
                             nullptr, nullptr);
        // The complete flag goes into the plan with each loop's values.
        s.complete = chart->GetLoop(i)->IsComplete();
        loops.append(s);
    }
    ExportSection master;
    // Index -1 gives the song's own values, which are used outside the loops.
    chart->GetLoopValues(-1, &master.start, &master.end, &master.pitch, &master.tempo, &master.vocalReduction,
                         &master.eqPreset, nullptr, nullptr, nullptr, nullptr);
    const int rate = engine->streamState->channelInfo.freq;
    const QVector<ExportPiece> plan =
        BuildExportPlan(selector, loops, master, std::int64_t(engine->GetLengthFrames()), rate);

    ExportRenderSettings settings;
    settings.lambda = lambdaCode;
    settings.quality = qualityCode;
    settings.tuningCents = tuningCents;
    // A factor of 1.0 leaves the formants alone while formant correction is off.
    settings.formantFactor = engine->IsFormantOn() ? CurrentFormantValue : 1.0;
    // volume is a percentage: 75 becomes 0.75.
    settings.volume = float(volume) / 100.0f;
    settings.passes = exportDuplicateCount;
    LV_DEBUGV("Export Duplicate Count", exportDuplicateCount);

    // The window takes no input while it renders.
    setEnabled(false);
    // The guard enables the window again on every return, including failures.
    const auto enable = qScopeGuard([this] { setEnabled(true); });
    WindowExportHost host(this, vocalReduction, tags);
    switch (RenderExport(source, target, plan, settings, &host)) {
    case ExportRenderResult::Ok:
        return true;
    case ExportRenderResult::SourceFailed:
        ShowMessageBox(this, "Lorvane 5", QString("Can't open file: \"%1\"").arg(source));
        return false;
    case ExportRenderResult::StretchFailed:
        LV_ERROR(QString("Can't create FX for: \"%1\"").arg(source));
        ShowMessageBox(this, "Lorvane 5", QString("Can't create FX for: \"%1\"").arg(source));
        return false;
    case ExportRenderResult::TargetFailed: {
        LV_ERROR("Can't create the output file: " + target);
        // A name the file system cannot hold is the one cause named here.
        FileWriteFailure failure;
        // The name's length is counted in UTF-8 bytes against the folder's limit. Only a name over
        // that limit gets a stated cause.
        if (QFileInfo(target).fileName().toUtf8().size() > MaxFileNameBytes(QFileInfo(target).absolutePath())) {
            failure.step = FileWriteStep::Rename;
            failure.error = ENAMETOOLONG;
            failure.path = target;
        }
        ShowMessageBox(this, "Lorvane 5",
                       "Can't create the output file:\n\n   " + target +
                           (failure.failed() ? "\n\n" + WriteFailureReason(failure) : QString()));
        return false;
    }
    case ExportRenderResult::WriteFailed:
        ShowMessageBox(this, "Error",
                       QString("Disk Full - was not able to write to the Destination file:\n\n\t%1\n\nSorry, can't "
                               "continue.")
                           .arg(target));
        return false;
    // A cancelled render shows no message box, only the status text below.
    case ExportRenderResult::Cancelled:
        break;
    }
    changeStatusText("Export Failed");
    return false;
}
