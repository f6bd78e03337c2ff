// The edit engine: construction, apply, preview, restore and the area shift,
// the chords as text and the window's file names. The steps themselves are
// in editingmanagersteps.cpp.
#include "editingmanager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUndoStack>

#include "editcommands.h"
#include "generalfuncs.h"
#include "editinghost.h"
#include "editingwindow.h"
#include "logging.h"
#include "peakspersecond.h"
#include "stretchplayer.h"
#include "workfileversions.h"

EditingManager::EditingManager(EditingWindow* w, EditingHost* h) : QObject(w), window(w), host(h)
{
    baseFile = host->editingWorkFilePath();
    currentFile = baseFile;
    chordsValid = host->editingChords(&chords);
    if (!chordsValid) chords.clear();
}

EditingManager::~EditingManager()
{
    for (const QString& file : qAsConst(madeFiles)) DeleteWorkFile(file);
}

// ---------------------------------------------------------------- file names

QString EditingManager::NextWorkFileName(const QString& baseFile, int* counter)
{
    ++*counter;
    const QFileInfo base(baseFile);
    return base.absolutePath() + QDir::separator() + base.completeBaseName() + QString::asprintf("-%06d.", *counter) +
           base.suffix();
}

QString EditingManager::ClipboardFileName(const QString& baseFile, bool remove)
{
    const QString path = QFileInfo(baseFile).absolutePath() + QDir::separator() + "detail_editing_clipboard.wav";
    if (remove && QFileInfo::exists(path)) QFile::remove(path);
    return path;
}

bool EditingManager::isNamedByCommand(const QString& file) const
{
    const QUndoStack* stack = window->getUndoStack();
    for (int i = 0; stack && i < stack->count(); ++i) {
        const auto* c = dynamic_cast<const EditingCommand*>(stack->command(i));
        if (c && (c->fileAfter == file || c->fileBefore == file)) return true;
    }
    return false;
}

// The files of the window that nothing needs any more: neither the song's
// file, nor the one shown, nor the preview, nor one that an entry of the undo
// stack names.
void EditingManager::deleteUnlessKept(const QString& file)
{
    if (file.isEmpty() || file == currentFile || file == baseFile || file == previewFile || isNamedByCommand(file))
        return;
    DeleteWorkFile(file);
    madeFiles.remove(file);
}

void EditingManager::deleteUnneededFiles()
{
    const QSet<QString> made = madeFiles;
    for (const QString& file : made) deleteUnlessKept(file);
}

// ---------------------------------------------------------------- apply and preview

EditingManager::Applied EditingManager::apply()
{
    const int action = window->currentAction();
    if (action == 2) return copyToClipboardFile() ? Applied::Copied : Applied::Failed;
    if (!window->getPlayer()) return Applied::Nothing;
    LV_DEBUG("EditingManager::apply");
    const SGraphAreas areas = *window->getGraph()->areas();
    const QString chordsBefore = chordsToText();
    QString chain = currentFile;
    bool ok = true;
    if (areas.fadeAreaOn) ok = runStep(FadeInOfFadeArea(), &chain, true) && runStep(FadeOutOfFadeArea(), &chain, true);
    if (ok && action == 1) copyToClipboardFile();  // the delete half runs even when the copy failed
    if (ok) ok = runActionSteps(action, &chain, true);
    if (!ok || chain == currentFile) {
        deleteUnlessKept(chain);
        rebuildChordsFromText(chordsBefore);
        return ok ? Applied::Nothing : Applied::Failed;
    }

    // The song takes the result first: an edit the song cannot take is not
    // recorded in the window either.
    EditorHandBack back;
    back.file = chain;
    back.action = action;
    back.chordsValid = chordsValid;
    back.chords = chords;
    back.start = areas.editStart / PeaksPerSecond;
    back.end = areas.editEnd / PeaksPerSecond;
    back.channel = window->getChannelMode();
    int pairId = 0;
    if (!host->applyEffectsFromEditingWindow(back, window, &pairId)) {
        deleteUnlessKept(chain);
        rebuildChordsFromText(chordsBefore);
        return Applied::Failed;
    }

    auto* command = new AdvancedEditCommand(this);
    command->fileBefore = currentFile;
    command->fileAfter = chain;
    command->chordsBefore = chordsBefore;
    command->chordsAfter = chordsToText();
    command->pairId = pairId;
    if (back.removesRange() && areas.editAreaOn) {
        command->shiftAreas = true;
        command->removedLength = areas.editEnd - areas.editStart;
    }
    lastRestoreOk = false;
    window->getUndoStack()->push(command);  // its first redo shows the result
    if (!lastRestoreOk) {
        // The window could not open what the song took: the song goes back.
        host->undoFromEditingWindow(pairId);
        rebuildChordsFromText(chordsBefore);
        return Applied::Failed;
    }
    // An undone apply's file is dropped with its entry by this push, and the
    // preview shown before is over.
    previewFile.clear();
    deleteUnneededFiles();
    return Applied::Done;
}

void EditingManager::preview()
{
    if (!window->getPlayer()) return;
    const QString previous = previewFile;
    previewFile.clear();
    deleteUnlessKept(previous);
    QString chain = currentFile;
    bool ok = true;
    if (window->getGraph()->areas()->fadeAreaOn)
        ok = runStep(FadeInOfFadeArea(), &chain, false) && runStep(FadeOutOfFadeArea(), &chain, false);
    if (ok) runActionSteps(window->currentAction(), &chain, false);
    previewFile = chain;
    window->openPreviewAudio(previewFile);
}

// ---------------------------------------------------------------- what the apply command calls

bool EditingManager::restore(const QString& file, const QString& chordsText)
{
    GraphCtrl* graph = window->getGraph();
    graph->enableRefresh(false);
    lastRestoreOk = window->openAudio(file);
    if (lastRestoreOk) {
        currentFile = file;
        rebuildChordsFromText(chordsText);
    }
    graph->enableRefresh(true);
    graph->redraw();
    return lastRestoreOk;
}

void EditingManager::shiftAreas(double removedLength, bool undo)
{
    SGraphAreas* a = window->getGraph()->areas();
    const double by = undo ? removedLength : -removedLength;
    a->editEnd = undo ? a->editStart + removedLength : a->editStart;
    a->playEnd += by;
    a->fadeInPoint += by;
}

void EditingManager::setPreviewValid(bool valid) { window->setPreviewValid(valid); }
void EditingManager::redoFromCommand(int pairId) { window->redoFromCommand(pairId); }
void EditingManager::undoFromCommand(int pairId) { window->undoFromCommand(pairId); }

// ---------------------------------------------------------------- chords as text

QString EditingManager::chordsToText() const
{
    QStringList lines;
    for (const ChordEntry& c : chords) lines << QString::number(c.time(), 'g', 6) << c.name();
    return lines.join('\n');
}

void EditingManager::rebuildChordsFromText(const QString& text)
{
    QList<ChordEntry> out;
    const QStringList lines = text.split('\n');
    for (int i = 0; i + 1 < lines.size(); i += 2) out << ChordEntry(lines[i].toDouble(), lines[i + 1]);
    chords = out;
}
