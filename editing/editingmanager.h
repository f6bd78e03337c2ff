// The edit engine of the detail editing window: the chain of numbered work
// files its edits write (never a file changed in place), its own copy of the
// song's chords, the preview of the chosen edit, the apply that hands the
// result back to the song and records one "Apply Command" entry on the
// window's undo stack, and the copy to its clipboard file. GUI thread only;
// every step runs synchronously.
#pragma once

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>

#include "audioeditresult.h"
#include "chordentry.h"
#include "edittransaction.h"
#include "effects.h"

class EditingHost;
class EditingWindow;

class EditingManager : public QObject {
public:
    EditingManager(EditingWindow* window, EditingHost* host);
    // The window is gone with its undo entries and its player: every work
    // file the manager made goes too (the song keeps copies of its own).
    ~EditingManager() override;

    // What an apply ended with.
    enum class Applied { Nothing, Copied, Done, Failed };
    // Applies the window's chosen edit (with the fades of the fade area when
    // it is on) and hands the result to the song. A step that fails, or a
    // hand-back that fails, has shown its message and leaves both windows as
    // they were.
    Applied apply();
    // Renders the chosen edit into a preview file and loads it into the
    // window's player.
    void preview();
    bool copyToClipboardFile();
    void chooseVolume(bool checked);
    void chooseReverb(bool checked);

    // Used by the apply command.
    bool restore(const QString& file, const QString& chordsText);
    void shiftAreas(double removedLength, bool undo);
    void setPreviewValid(bool valid);
    void redoFromCommand(int pairId);
    void undoFromCommand(int pairId);

    QString currentFilePath() const { return currentFile; }
    QString previewFilePath() const { return previewFile; }
    const QList<ChordEntry>& chordList() const { return chords; }
    bool areChordsValid() const { return chordsValid; }
    double getVolumePercent() const { return volumePercent; }
    QString chordsToText() const;
    void rebuildChordsFromText(const QString& text);

    // The window's files, named after the song's working file.
    static QString NextWorkFileName(const QString& baseFile, int* counter);
    static QString ClipboardFileName(const QString& baseFile, bool remove);

private:
    // Which range of the areas a step covers.
    enum class Range { Edit, FadeIn, FadeOut };
    struct Step {
        Range range;
        RangeWrite write;
        bool (EditingManager::*adjustChords)(double start, double end);
    };
    // The step of an action (none for copy, cut's copy half and no action).
    static const Step* StepOf(int action);
    static const Step& FadeInOfFadeArea();
    static const Step& FadeOutOfFadeArea();
    bool checkRange(Range range, EditRange* out);
    // One step on the chain's file: false when it failed (its message shown).
    bool runStep(const Step& step, QString* chain, bool apply);
    bool runActionSteps(int action, QString* chain, bool apply);
    // Runs the dialog of an action-menu item: a non-zero code it returns
    // becomes the window's action; otherwise the item is unchecked again.
    void chooseWithDialog(int item, bool checked, const std::function<int()>& ask);
    bool cutChords(double start, double end);
    bool silenceChords(double start, double end);
    bool isNamedByCommand(const QString& file) const;
    void deleteUnlessKept(const QString& file);
    // Deletes the made files that nothing needs any more.
    void deleteUnneededFiles();

    EditingWindow* window;
    EditingHost* host;
    QString currentFile;
    QString previewFile;
    QString baseFile;
    QSet<QString> madeFiles;  // the work files of the steps, still on disk
    int fileCounter = 0;
    QList<ChordEntry> chords;
    bool chordsValid = false;
    double volumePercent = 100.0;
    lvaudio::ReverbParameters reverbParameters;
    bool lastRestoreOk = false;
};
