/*
 * Builds the program's file dialog on QFileDialog. Custom folder icons are always turned off. A
 * native dialog is left as the platform draws it, while the toolkit's own dialog gets the desktop,
 * a downloads folder and the music folder added after its default sidebar places.
 */
#include "filedialog.h"

#include <QDir>
#include <QStandardPaths>
#include <QUrl>

FileDialog::FileDialog(QWidget* parent, const QString& caption, const QString& directory, const QString& filter,
                       bool native)
    : QFileDialog(parent, caption, directory, filter)
{
    setOption(QFileDialog::DontUseCustomDirectoryIcons);
    if (native) {
        setOption(QFileDialog::DontUseNativeDialog, false);
        return;
    }
    setOption(QFileDialog::DontUseNativeDialog);
    QList<QUrl> places = sidebarUrls();
    places << QUrl::fromLocalFile(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
    QString downloads = QDir::home().filePath("Downloads");
    // The home folder's "Downloads" is used first; otherwise the platform's download location is
    // used, and it is added only when it is non-empty and exists.
    if (!QDir(downloads).exists()) downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (!downloads.isEmpty() && QDir(downloads).exists()) places << QUrl::fromLocalFile(downloads);
    places << QUrl::fromLocalFile(QStandardPaths::writableLocation(QStandardPaths::MusicLocation));
    setSidebarUrls(places);
}
