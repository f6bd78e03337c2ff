// The "Export Project" dialog: a folder of project files and a folder for
// the portable files made from them. "Run Export" is offered only while
// both folders exist.
#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;
class QToolButton;

class ExportProject : public QDialog {
    Q_OBJECT
public:
    explicit ExportProject(QWidget* parent);

    QString projectsFolder() const;
    QString exportFolder() const;

    QLineEdit* leFileLocation = nullptr;
    QLineEdit* leExportLocation = nullptr;
    QToolButton* BtnBrowseProjects = nullptr;
    QToolButton* btnBrowseExport = nullptr;
    QPushButton* btnRunExport = nullptr;

public slots:
    void openProjectsLocation();
    void openExportLocation();

private:
    void updateRunButton();
};
