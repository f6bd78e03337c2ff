// Does every text a person can see show whole? Walks a window's widgets (or a
// Qt Quick scene) and measures each label, button, check box, group box title,
// tab, read-out and combo box entry with the fonts the machine really has
// (QFontMetrics::horizontalAdvance) against the room the widget gives it.
// Quick texts are measured against their own width, the clipping items above
// them, the frame they stand in and the window, and against each other.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;
class QQuickItem;

namespace lvtest {

// One line per text that does not fit: where it is, the text, what it needs
// and what it has. Hidden widgets and empty texts are skipped.
QStringList WidgetTextProblems(QWidget* window);
// The same for the visible Text, TextInput and TextEdit items below `root`
// (the scene's root item: its rectangle is the window).
QStringList QuickTextProblems(QQuickItem* root);

// Widget-and-quick check of a whole top-level window, including the quick
// scenes of the QQuickWidgets it holds.
QStringList WindowTextProblems(QWidget* window);

}  // namespace lvtest
