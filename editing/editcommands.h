// The undo entry of one applied edit of the detail editing window. Its undo
// and redo switch the window between the work files and chord lists before
// and after the edit, move the areas a cut or delete collapsed, and take the
// song's partner step (the hand-back's undo step, named by its pair id)
// along. They never delete a file and never redraw.
#pragma once

#include <QString>
#include <QUndoCommand>

class EditingManager;

class EditingCommand : public QUndoCommand {
public:
    explicit EditingCommand(EditingManager* manager) : manager(manager) {}

    QString fileAfter, fileBefore;

protected:
    EditingManager* manager;
};

class AdvancedEditCommand : public EditingCommand {
public:
    explicit AdvancedEditCommand(EditingManager* manager);
    void undo() override;
    void redo() override;
    // False when the first redo could not open the result in the window.
    bool wasApplied() const { return redoneOnce; }

    QString chordsAfter, chordsBefore;
    double removedLength = 0.0;  // graph points
    bool shiftAreas = false;
    int pairId = 0;  // the song's undo step made by the hand-back; 0 none

private:
    bool redoneOnce = false;
};
