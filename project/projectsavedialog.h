// The save dialog for project files. Tests (and headless runs) install an
// answer so that no run waits on a person.
#pragma once

#include <QString>
#include <functional>

class QWidget;

using ProjectSaveDialogAnswer = std::function<QString(const QString& suggestedFile)>;

// Shows the platform's save dialog ("Save Lorvane Project As...", filter
// "Project Files (*.lvp)"), or asks the installed answer; empty when cancelled
// (and in runs whose message boxes are answered automatically).
QString AskProjectSavePath(QWidget* parent, const QString& suggestedFile);
// Installs an answer ({} for the real dialog); returns the one before.
ProjectSaveDialogAnswer SetProjectSaveDialogAnswer(ProjectSaveDialogAnswer answer);
