// Undo commands of the detail editor's areas. They change only the graph's
// areas record (and tell the graph's listener that the edit area or the
// preview changed); they never redraw: whoever pushes or undoes redraws.
#pragma once

#include <QUndoCommand>

class GraphCtrl;

class AreaCommand : public QUndoCommand {
protected:
    explicit AreaCommand(GraphCtrl* graph) : graph(graph) {}
    // After a change: hands the edit area to the main window (highlight) and
    // marks the preview stale, as the command's kind asks.
    void changed(bool highlight, bool preview);
    GraphCtrl* graph;
};

class AddAreaCommand : public AreaCommand {
public:
    AddAreaCommand(GraphCtrl* graph, double first, double second) : AreaCommand(graph), first(first), second(second) {}
    void undo() override;
    void redo() override;
private:
    double first, second;
};

class AddEditAreaCommand : public AreaCommand {
public:
    AddEditAreaCommand(GraphCtrl* graph, double first, double second)
        : AreaCommand(graph), first(first), second(second) {}
    void undo() override;
    void redo() override;
private:
    double first, second;
};

class AddFadeAreaCommand : public AreaCommand {
public:
    AddFadeAreaCommand(GraphCtrl* graph, double first, double second)
        : AreaCommand(graph), first(first), second(second) {}
    void undo() override;
    void redo() override;
private:
    double first, second;
};

class DeleteAreaCommand : public AreaCommand {
public:
    explicit DeleteAreaCommand(GraphCtrl* graph) : AreaCommand(graph) {}
    void undo() override;
    void redo() override;
};

class DeleteEditAreaCommand : public AreaCommand {
public:
    explicit DeleteEditAreaCommand(GraphCtrl* graph) : AreaCommand(graph) {}
    void undo() override;
    void redo() override;
private:
    double editStart = 0, editEnd = 0, fadeOutPoint = 0, fadeInPoint = 0;
    bool fadeAreaOn = false;
};

class DeleteFadeAreaCommand : public AreaCommand {
public:
    explicit DeleteFadeAreaCommand(GraphCtrl* graph) : AreaCommand(graph) {}
    void undo() override;
    void redo() override;
private:
    double fadeOutPoint = 0, fadeInPoint = 0;
};

// What a move command changes: isStart 1 the start (or the fade-out point),
// 0 the end (or the fade-in point).
enum class MovedArea { Play, Edit, Fade };

class MoveAreaEndCommand : public AreaCommand {
public:
    MoveAreaEndCommand(GraphCtrl* graph, MovedArea area, double newValue, double oldValue, int isStart)
        : AreaCommand(graph), area(area), isStart(isStart), newValue(newValue), oldValue(oldValue) {}
    void undo() override { set(oldValue); }
    void redo() override { set(newValue); }
private:
    void set(double value);
    MovedArea area;
    int isStart;
    double newValue, oldValue;
};
