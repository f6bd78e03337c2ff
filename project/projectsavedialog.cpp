// The project save dialog.
#include "projectsavedialog.h"

#include <QFileDialog>

#include "messageservice.h"

namespace {
ProjectSaveDialogAnswer& installedAnswer()
{
    static ProjectSaveDialogAnswer answer;
    return answer;
}
}  // namespace

QString AskProjectSavePath(QWidget* parent, const QString& suggestedFile)
{
    if (installedAnswer()) return installedAnswer()(suggestedFile);
    // A run whose message boxes are answered automatically has no one to
    // choose a file either: the dialog counts as cancelled.
    if (MessageService::hasResponder() || qEnvironmentVariableIsSet("LORVANE_AUTO_ANSWER")) return QString();
    return QFileDialog::getSaveFileName(parent, "Save Lorvane Project As...", suggestedFile, "Project Files (*.lvp)");
}

ProjectSaveDialogAnswer SetProjectSaveDialogAnswer(ProjectSaveDialogAnswer answer)
{
    ProjectSaveDialogAnswer before = std::move(installedAnswer());
    installedAnswer() = std::move(answer);
    return before;
}
