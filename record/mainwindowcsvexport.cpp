// The main window's chord and marker CSV exports: the File menu's "Export
// Chord Values" entries, their save dialog and the writes.
#include "mainwindow.h"

#include "chordmarkercsv.h"
#include "configuration.h"
#include "generalfuncs.h"
#include "wavectrl.h"
#include "writefailure.h"
#include "writer.h"

#include <QDir>
#include <QFileDialog>

namespace {

QString askCsvPath(QWidget* parent, const QString& songBaseName)
{
    QFileDialog dialog(parent, "Export Chords");
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setViewMode(QFileDialog::List);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter("All Openable Files (*.txt *.csv);;CSV File (*.csv);;Text File (*.txt)");
    dialog.selectFile(QDir(GetFolderSetting("Export")).filePath(songBaseName + ".csv"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    return dialog.selectedFiles().first();
}

}  // namespace

void MainWindow::writeCsvTable(const QString& path, const CsvIo::StringData& table)
{
    if (table.isEmpty()) return;
    FileWriteFailure failure;
    if (CsvIo::Writer::write(path, table, ",", "\"", CsvIo::WriteMode::Rewrite, {}, {}, nullptr, &failure)) return;
    // The cause when the file system gave one (a full disk, a name too long);
    // a path the writer refused before writing is named as such.
    ShowMessageBox(this, "File Error",
                   "Could not write the file: " + path +
                       (failure.failed() ? "\n\n" + WriteFailureReason(failure) + "\n\nA file that was there is as it was."
                                         : QString("\n\nThe path does not name a file that can be written.")));
}

void MainWindow::exportChordsToCsv(const QString& path)
{
    writeCsvTable(path, CsvIo::chordTable(*chart->GetChordList()));
}

void MainWindow::exportChordsAndMarkersToCsv(const QString& path)
{
    QList<MarkerRecord> markers;
    for (int i = 0; i < chart->GetMarkerCount(); ++i) {
        if (const MarkerRecord* marker = chart->GetMarker(i)) markers.append(*marker);
    }
    writeCsvTable(path, CsvIo::chordAndMarkerTable(*chart->GetChordList(), markers));
}

void MainWindow::onMenu_chordExport()
{
    const QString path = askCsvPath(this, workFiles.GetSourceBaseName());
    if (!path.isEmpty()) exportChordsToCsv(path);
}

void MainWindow::onMenu_chordAndMarkerExport()
{
    const QString path = askCsvPath(this, workFiles.GetSourceBaseName());
    if (!path.isEmpty()) exportChordsAndMarkersToCsv(path);
}
