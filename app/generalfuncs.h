// Shared helpers used by every part of the program.
#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>

class QWidget;

// The program's title: the title of message boxes that name none of their own,
// the main window's first title and the start of the About box's text.
extern const char* const kProgramTitle;   // "Lorvane 5"
extern const char* const kProgramVersion; // "5.0.0.25"

// The copy of the command line that main keeps for the start-up continuation.
extern int gargc;
extern char** gargv;
extern QString gstartFolder;  // the working folder at start, before main changed it

// Modal message box (through MessageService). Returns the button pressed.
int ShowMessageBox(QWidget* parent, const QString& title, const QString& text,
                   QMessageBox::StandardButtons buttons = QMessageBox::Ok);
// Message box with a "Don't show this message again" style check box.
int ShowMessageBoxWithCheck(QWidget* parent, const QString& title, const QString& text,
                            QMessageBox::StandardButtons buttons, const QString& checkText,
                            bool* checked);

bool FileExists(const QString& path);        // a file or a folder exists there
bool DirExists(const QString& path);         // a folder exists there; "" counts as the current folder
qint64 GetFileSize(const QString& path);     // bytes, 0 when there is no file
bool ReadTextFile(const QString& path, QString& text);
bool GetVideoDuration(const QString& path, double& seconds);
QString CreateEmptyWavFile(const QString& path);   // "ERROR_NONE" or the failure text
QByteArray EmptyWavFileBytes();                    // the 44-byte empty 16-bit stereo 44.1 kHz WAV
void SanitizeFileName(QString& name);
void AddSlashToDriveLetter(QString& path);
bool IsDriveRoot(const QString& path);
QString BrowseForFolder(const QString& startFolder);
QString GetClipboardFilePath();

float** AllocChannelBuffers(int channels, qint64 samplesPerChannel);  // null when memory is short
void FreeChannelBuffers(float** buffers, int channels);

// The converter program. SetFFmpegProgram stores what the configuration names
// ("ffmpeg" by default); FFmpegProgramPath resolves it: the program folder
// first, then PATH. Empty when it cannot be found.
void SetFFmpegProgram(const QString& nameOrPath);
QString FFmpegProgram();
QString FFmpegProgramPath();
// This program's own executable (absolute), for starting another window of
// it; tests put a stand-in in its place.
QString OwnProgramPath();
void SetOwnProgramPath(const QString& path);
// Looks for a helper program: the program folder first, then PATH.
QString FindHelperProgram(const QString& name);

// Files the program makes in the Temp folder (or in a folder below it) are
// recorded there, so that clearing the folder never touches a user's own files.
void MarkTempFileMade(const QString& path);
// Removes the recorded files of the Temp folder, except the names in keep,
// and the folders below it that this leaves empty. Returns how many files
// were removed.
int ClearTempFolder(const QStringList& keep = {"Untitled.wav", "temp.lpl"});
