#include "editcommands.h"

#include "editingmanager.h"

AdvancedEditCommand::AdvancedEditCommand(EditingManager* m) : EditingCommand(m)
{
    setText(QStringLiteral("Apply Command"));
}

void AdvancedEditCommand::redo()
{
    // The window follows only a file it could open; the song's partner step
    // follows only the window.
    if (!manager->restore(fileAfter, chordsAfter)) {
        if (!redoneOnce) setObsolete(true);  // the apply did not take: no entry
        return;
    }
    if (shiftAreas) manager->shiftAreas(removedLength, false);
    manager->setPreviewValid(true);
    if (redoneOnce) manager->redoFromCommand(pairId);
    redoneOnce = true;
}

void AdvancedEditCommand::undo()
{
    if (!manager->restore(fileBefore, chordsBefore)) return;
    if (shiftAreas) manager->shiftAreas(removedLength, true);
    manager->setPreviewValid(false);
    manager->undoFromCommand(pairId);
}
