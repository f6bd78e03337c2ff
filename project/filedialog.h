// The program's file dialog: the toolkit's dialog without custom folder
// icons; in its own (not the platform's) form the sidebar also offers the
// desktop, the downloads folder (when there is one) and the music folder.
#pragma once

#include <QFileDialog>

class FileDialog : public QFileDialog {
    Q_OBJECT
public:
    FileDialog(QWidget* parent, const QString& caption, const QString& directory, const QString& filter, bool native);
};
