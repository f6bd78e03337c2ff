// Entry points of parts of the program that are not built yet: the detail editing window, recording and export, and the companion
// program. The control panel, the keys and the chart already
// call them; each does nothing until its part lands, and the menu entries that
// lead to them stay disabled.
#include "mainwindow.h"

#include <QCursor>
#include <QMenu>

// The chord lane's menu lands with chord recognition.
