// The main window's side of the project text: the record of its live state,
// and applying a read project file or an undo snapshot to the chart, the
// engine and the control panel.
#include "mainwindow.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>

#include "atomicfile.h"
#include "generalfuncs.h"
#include "logging.h"
#include "peakspersecond.h"
#include "positionslider.h"
#include "projecthistory.h"
#include "projecttext.h"
#include "songopener.h"
#include "stretchplayer.h"
#include "wavectrl.h"
#include "wavestandardaxis.h"

ProjectState MainWindow::getProjectState()
{
    ProjectState s;
    s.audioPath = workFiles.GetAudioFilePath();
    s.masterPitch = chart->GetMasterPitch();
    s.masterTempo = chart->GetMasterTempo();
    s.masterVr = chart->GetMasterVR();
    s.masterEq = *chart->GetMasterEqName();
    s.formant = formantOn;
    s.loopsOn = loopsOn;
    s.algorithm = lambdaCode;
    chart->GetSelection(&s.selectionStart, &s.selectionEnd, &s.selectionChannel);
    s.viewSpan = chart->GetZoomSeconds();
    // The middle of the visible range (a pixel taken off the middle would
    // move the view a little with every save and reopen).
    s.viewCentre = (timeAxis->GetMin() + timeAxis->GetMax()) / 2.0 / double(PeaksPerSecond);
    for (int i = 0; i < chart->GetMarkerCount(); ++i) {
        if (const MarkerRecord* m = chart->GetMarker(i)) s.markers << *m;
    }
    // A loop in making (one edge set) is not yet part of the project: it
    // is no change, no undo step and no line of the project file.
    for (int i = 0; i < chart->GetLoopCount(); ++i) {
        const LoopRecord* r = chart->GetLoop(i);
        if (r && r->IsComplete()) s.loops << *r;
    }
    s.volume = volume;
    s.geometry = geometry();
    s.zoom = zoomSpan;
    s.progress = positionSlider->value();
    if (workFiles.IsLoaded() && songOpener) {
        const SongStats& stats = songOpener->stats();
        s.source.bitrateKbps = stats.bitrateKbps;
        s.source.bits = stats.bytesPerSample * 8;
        s.source.bytes = stats.fileSize;
    }
    s.chords = chordList;
    s.tags = songTags;
    s.museScorePath = museScorePath;
    s.companionLines = companionLines;
    return s;
}

QString MainWindow::getProjectData() { return BuildProjectText(getProjectState()); }

bool MainWindow::writeProjectDataToFile(const QString& path)
{
    LV_DEBUGV("MainWindow::writeProjectDataToFile", path);
    // Written beside the file and renamed into place: a failed write leaves
    // the previous project file as it was.
    return WriteFileAtomically(path, getProjectData().toUtf8());
}

LoopsLeftOut MainWindow::applyProjectReading(const ProjectReading& reading, bool fromFile)
{
    const ProjectState& s = reading.state;
    LoopsLeftOut left;
    left.inFile = s.loops.size();
    if (reading.has("master_pitch")) chart->SetMasterPitch(s.masterPitch);
    if (reading.has("master_tempo")) chart->SetMasterTempo(s.masterTempo);
    if (reading.has("master_vr")) {
        chart->SetMasterVR(s.masterVr);
        if (!fromFile) vocalReductionLevel = s.masterVr;
    }
    if (reading.has("master_eq")) chart->SetMasterEq(s.masterEq);
    if (reading.has("master_loopbypass")) {
        chart->SetLoopsEnabled(s.loopsOn, false);
        sendBackendSignalToQML("loop", "value", s.loopsOn ? 1 : 0, false);
        loopsOn = s.loopsOn;
    }
    if (reading.has("formant") && s.formant != formantOn) {
        sendBackendSignalToQML("fp", "value", s.formant ? 1 : 0, false);
        formantStateChanged(s.formant, false);
    }
    if (reading.has("performance_transcribe") && s.algorithm != lambdaCode)
        algorithmsValueChanged(s.algorithm, qualityCode, false);
    if (reading.has("highlight_positions"))
        chart->SetSelectionWithChannel(s.selectionStart, s.selectionEnd, s.selectionChannel);
    if (fromFile && reading.has("zoom_level"))
        chart->SetZoom(s.viewSpan, true, s.viewCentre * PeaksPerSecond, false);  // the chart takes peak points
    chart->AddMarkers(s.markers, false);
    for (LoopRecord loop : s.loops) {
        if (qAbs(songLength - loop.end) < 0.0001) loop.end = songLength;
        if (chart->AddLoopRecord(loop, false) < 0) left.refused(loop, chart->GetLoopCount());
    }
    if (!s.tags.noTags) songTags = s.tags;
    if (fromFile && reading.has("musescore_path")) museScorePath = s.museScorePath;
    if (reading.has("Volume")) volumeValueChanged(s.volume);
    if (fromFile && reading.has("Zoom")) {
        const double span = s.zoom < 0 ? songLength : qMin(s.zoom, songLength);
        sendBackendSignalToQML("zoom", "value", span, false);
        zoomValueChanged(span);
    }
    if (reading.hasChords) {
        // A project's or an undo step's chords are the song's own, in step
        // with the audio that comes with them: the edits keep them so.
        stopChordRecognition();
        chordList = s.chords;
        showChordsOnChart();
        chordListValid = true;
    }
    companionLines = s.companionLines;
    // The play position of a project file, never past the song's end. An
    // undo step leaves it where it is (its caller moves it with the music).
    if (fromFile && reading.has("Progress_Indicator"))
        positionSlider->setValue(qMin(s.progress, double(engine->GetLengthBytes() / 100)), true);
    // Tempo, pitch and vocal reduction of the area at the position, heard at once.
    resetLoopTracking();
    updateAreaValuesAtPosition(heardSeconds());
    return left;
}

bool MainWindow::openProject(const QString& projectFullPath)
{
    LV_DEBUGV("MainWindow::openProject projectFullPath", projectFullPath);
    QString text;
    FileKind kind = FileKind::Missing;
    if (!LoadProjectFile(projectFullPath, &text, &kind)) {
        ShowMessageBox(this, "Can't Open Project File",
                       "Could not open the Project File:\n\n\t" + projectFullPath +
                           (IsNotRegularFile(kind) ? "\n\n" + NotRegularFileText(kind) : QString()));
        return false;
    }
    companionLines.clear();
    currentLoop = -1;
    const ProjectReading reading = ReadProjectText(text, ProjectReadMode::File);
    projectPath = projectFullPath;
    history->setSuppressed(true);
    songTags.Reset();
    // A missing audio file's message tells the project's own audio in the
    // Trash apart by the figures the project records.
    songOpener->setProjectFigures(reading.has("source_figures") ? &reading.state.source : nullptr);
    const bool opened = !reading.state.audioPath.isEmpty() && openSongFile(reading.state.audioPath, false);
    songOpener->setProjectFigures(nullptr);
    if (!opened) {
        // The project without its audio is no project: nothing is kept of it.
        projectPath.clear();
        projectGuard.forget();
        history->setSuppressed(false);
        updateWindowTitle();
        return false;
    }
    // The title shows the figures of the song's own file, not those of the
    // project's copy of it.
    if (reading.has("source_figures")) songOpener->adoptSourceFigures(reading.state.source);
    chart->EnableRefresh(false);
    const LoopsLeftOut left = applyProjectReading(reading, true);
    chart->EnableRefresh(true);
    chart->RefreshCtrl(true);
    pitchValueChanged(pitchSemitones, true, true);
    if (reading.geometryApplies) {
        // A stored geometry is kept on the screen that is there now.
        const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                              : QRect(0, 0, 1024, 768);
        QRect g = reading.state.geometry;
        g.setWidth(qMin(g.width(), screen.width()));
        g.setHeight(qMin(g.height(), screen.height()));
        g.moveLeft(qBound(screen.left(), g.left(), screen.right() - g.width() + 1));
        g.moveTop(qBound(screen.top(), g.top(), screen.bottom() - g.height() + 1));
        setGeometry(g);
    }
    if (!chordWorkerThread || !chordWorkerThread->isRunning()) sendBackendSignalToQML("params", "info", "Ready", false);
    history->setSuppressed(false);
    history->reset(getProjectData());
    clean = true;
    updateWindowTitle();
    projectGuard.rememberFile(projectFullPath);
    projectGuard.setLoopsLeftOut(left);
    // The project's own audio file is replaced by its saves.
    if (workFiles.GetAudioFilePath() == CFilePath(reading.state.audioPath).GetPath()) workFiles.MarkAudioFileOurs();
    // Loops the file holds that the window could not take are named, and
    // kept in the file until a save the user agrees to.
    if (left.count() > 0) ShowMessageBox(this, "Loops Left Out", LoopsLeftOutText(left, projectFullPath));
    return true;
}

bool MainWindow::restoreProject(const QString& text)
{
    LV_DEBUG("MainWindow::restoreProject");
    history->setSuppressed(true);
    history->setCommittedText(text);
    currentLoop = -1;
    const ProjectReading reading = ReadProjectText(text, ProjectReadMode::Snapshot);
    applyProjectReading(reading, false);
    chart->RefreshCtrl(true);
    if (!chordWorkerThread || !chordWorkerThread->isRunning()) sendBackendSignalToQML("params", "info", "Ready", false);
    history->setSuppressed(false);
    return reading.hasChords;
}
