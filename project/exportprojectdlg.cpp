/*
 * Builds a dialog that asks for two folders: where the project files are and where the export
 * goes. Each is a line edit, filled from the folder settings, with a browse button beside it. Run
 * Export only accepts the dialog, and it is enabled only while both texts name existing folders,
 * checked again on every change to either text. projectsFolder and exportFolder return the texts
 * as they stand.
 */
#include "exportprojectdlg.h"

#include "configuration.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QLabel* wrapped(const QString& text, QWidget* parent)
{
    // Word wrap makes a long text break over lines within the dialog's width instead of widening
    // the dialog.
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

// Puts the caption on its own line and the edit with a "..." button on the line below it; the
// button is returned so that the caller can connect its click.
QToolButton* folderRow(QVBoxLayout* outer, const QString& caption, QLineEdit* edit, QWidget* parent)
{
    outer->addWidget(new QLabel(caption, parent));
    auto* row = new QHBoxLayout;
    auto* button = new QToolButton(parent);
    button->setText("...");
    row->addWidget(edit);
    row->addWidget(button);
    outer->addLayout(row);
    return button;
}

QString chooseFolder(QWidget* parent, const QString& caption, const QString& current, const QString& fallback)
{
    // Opens at the edit's current text, or at the setting passed as the fallback when the edit is
    // empty.
    return QFileDialog::getExistingDirectory(parent, caption, current.isEmpty() ? fallback : current,
                                             QFileDialog::ShowDirsOnly);
}

}  // namespace

ExportProject::ExportProject(QWidget* parent) : QDialog(parent)
{
    setObjectName("ExportProject");
    setWindowTitle("Export Project");
    resize(557, 400);
    // The minimum equals the first size, so the dialog can grow but never shrink below it.
    setMinimumSize(557, 400);
    QFont font("Arial");
    font.setPointSize(10);
    setFont(font);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 20, 20, 20);
    outer->addWidget(wrapped("This function will convert your project files (.lvp) to a Portable Lorvane Project File "
                             "format (.plj) which will allow your project files to run correctly on a different machine.",
                             this));
    outer->addSpacing(10);
    leFileLocation = new QLineEdit(GetFolderSetting("Project"), this);
    BtnBrowseProjects = folderRow(outer, "Project Files: ", leFileLocation, this);
    outer->addSpacing(10);
    leExportLocation = new QLineEdit(GetFolderSetting("Export"), this);
    btnBrowseExport = folderRow(outer, "Select Export Location: ", leExportLocation, this);
    outer->addSpacing(10);
    outer->addWidget(wrapped("Note: Unlike Project Files which use a path to the underlying audio file, Portable Project "
                             "files include the actual audio file.  Accordingly these files will be much larger in "
                             "size, especially if you use .wav file.",
                             this));
    outer->addStretch();
    auto* buttons = new QHBoxLayout;
    btnRunExport = new QPushButton("Run Export", this);
    buttons->addStretch();
    buttons->addWidget(btnRunExport);
    buttons->addStretch();
    outer->addLayout(buttons);

    connect(BtnBrowseProjects, &QToolButton::clicked, this, &ExportProject::openProjectsLocation);
    connect(btnBrowseExport, &QToolButton::clicked, this, &ExportProject::openExportLocation);
    // Accepting does no export here; the caller reads the two folders afterwards.
    connect(btnRunExport, &QPushButton::clicked, this, &QDialog::accept);
    connect(leFileLocation, &QLineEdit::textChanged, this, &ExportProject::updateRunButton);
    connect(leExportLocation, &QLineEdit::textChanged, this, &ExportProject::updateRunButton);
    // Called once here so the button starts disabled when a saved folder setting is empty or no
    // longer a folder.
    updateRunButton();
}

QString ExportProject::projectsFolder() const { return leFileLocation->text(); }
QString ExportProject::exportFolder() const { return leExportLocation->text(); }

void ExportProject::updateRunButton()
{
    // isDir is false for an empty text and for a path that is missing or is a file, so both
    // folders must exist.
    btnRunExport->setEnabled(QFileInfo(projectsFolder()).isDir() && QFileInfo(exportFolder()).isDir());
}

void ExportProject::openProjectsLocation()
{
    // A cancelled picker returns an empty string, which empties the edit and so disables Run
    // Export until a folder is entered again.
    leFileLocation->setText(
        chooseFolder(this, "Select Project Location...", leFileLocation->text(), GetFolderSetting("Project")));
}

void ExportProject::openExportLocation()
{
    leExportLocation->setText(
        chooseFolder(this, "Select Export Location...", leExportLocation->text(), GetFolderSetting("Export")));
}
