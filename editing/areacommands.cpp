/*
 * Applies and reverts changes to the graph's areas record for the undo stack. Each redo writes
 * fields through graph->areas() and each undo puts them back; most then call changed to tell the
 * graph's area listener. Add commands carry their bounds from construction, while the edit and
 * fade delete commands save the live values in redo so undo can restore them.
 */
#include "areacommands.h"

#include "graphctrl.h"

void AreaCommand::changed(bool highlight, bool preview)
{
    // Without a listener nothing is notified. The preview is marked stale before the edit-area
    // notice goes out.
    if (GraphAreaListener* l = graph->areaListener()) {
        if (preview) l->invalidatePreview();
        if (highlight) l->notifyEditAreaChanged();
    }
}

void AddAreaCommand::redo()
{
    SGraphAreas* a = graph->areas();
    a->playStart = first;
    a->playEnd = second;
    a->playAreaOn = true;
}

// Undo only switches the play area off; playStart and playEnd keep the values redo wrote.
void AddAreaCommand::undo() { graph->areas()->playAreaOn = false; }

void AddEditAreaCommand::redo()
{
    SGraphAreas* a = graph->areas();
    a->editStart = first;
    a->editEnd = second;
    a->editAreaOn = true;
    changed(true, true);
}

void AddEditAreaCommand::undo()
{
    SGraphAreas* a = graph->areas();
    a->editAreaOn = false;
    a->editStart = a->editEnd = 0;
    changed(true, true);
}

void AddFadeAreaCommand::redo()
{
    SGraphAreas* a = graph->areas();
    a->fadeOutPoint = first;
    a->fadeInPoint = second;
    a->fadeAreaOn = true;
    changed(false, true);
}

void AddFadeAreaCommand::undo()
{
    SGraphAreas* a = graph->areas();
    a->fadeOutPoint = a->fadeInPoint = 0;
    a->fadeAreaOn = false;
    changed(false, true);
}

void DeleteAreaCommand::redo()
{
    graph->areas()->playAreaOn = false;
    changed(false, true);
}

void DeleteAreaCommand::undo()
{
    // The play bounds were never cleared by redo, so turning the flag back on brings back the old
    // area.
    graph->areas()->playAreaOn = true;
    changed(false, true);
}

void DeleteEditAreaCommand::redo()
{
    SGraphAreas* a = graph->areas();
    // Saved before zeroing, including whether a fade area existed, so undo restores the fade area
    // exactly as it was. The edit area itself always comes back on.
    editStart = a->editStart;
    editEnd = a->editEnd;
    fadeOutPoint = a->fadeOutPoint;
    fadeInPoint = a->fadeInPoint;
    fadeAreaOn = a->fadeAreaOn;
    a->editStart = a->editEnd = a->fadeOutPoint = a->fadeInPoint = 0;
    a->editAreaOn = a->fadeAreaOn = false;
    changed(true, true);
}

void DeleteEditAreaCommand::undo()
{
    SGraphAreas* a = graph->areas();
    a->editStart = editStart;
    a->editEnd = editEnd;
    a->fadeOutPoint = fadeOutPoint;
    a->fadeInPoint = fadeInPoint;
    a->fadeAreaOn = fadeAreaOn;
    a->editAreaOn = true;
    changed(true, true);
}

void DeleteFadeAreaCommand::redo()
{
    SGraphAreas* a = graph->areas();
    fadeOutPoint = a->fadeOutPoint;
    fadeInPoint = a->fadeInPoint;
    a->fadeOutPoint = a->fadeInPoint = 0;
    a->fadeAreaOn = false;
    changed(false, true);
}

void DeleteFadeAreaCommand::undo()
{
    SGraphAreas* a = graph->areas();
    a->fadeOutPoint = fadeOutPoint;
    a->fadeInPoint = fadeInPoint;
    a->fadeAreaOn = true;
    changed(false, true);
}

void MoveAreaEndCommand::set(double value)
{
    SGraphAreas* a = graph->areas();
    switch (area) {
    // Play moves write the field directly and notify no listener.
    case MovedArea::Play: (isStart ? a->playStart : a->playEnd) = value; break;
    case MovedArea::Edit:
        if (isStart) a->setEditStart(value);
        else a->setEditEnd(value);
        changed(true, true);
        break;
    case MovedArea::Fade:
        (isStart ? a->fadeOutPoint : a->fadeInPoint) = value;
        changed(false, true);
        break;
    }
}
