/*
 * Collects helpers shared across the program: message boxes routed through MessageService, small
 * file and path checks, locating and running the ffmpeg helper to read a media duration, menu and
 * file name text fixes, per-channel float buffers, and the Temp folder's record of files the
 * program made. The record is a list file in the Temp folder. MarkTempFileMade appends names to
 * it, and ClearTempFolder deletes the listed files and rewrites it, both under the same lock file.
 */
#include "generalfuncs.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTextStream>
#include <new>

#include "configuration.h"
#include "logging.h"
#include "messageservice.h"
#include "regularfile.h"

const char* const kProgramTitle = "Lorvane 5";
const char* const kProgramVersion = "5.0.0.25";

int gargc = 0;
char** gargv = nullptr;
QString gstartFolder;

int ShowMessageBox(QWidget* parent, const QString& title, const QString& text,
                   QMessageBox::StandardButtons buttons)
{
    MessageRequest request;
    request.title = title;
    request.text = text;
    request.buttons = buttons;
    // Returns the button the user chose, as MessageService reports it.
    return MessageService::ask(parent, request).button;
}

int ShowMessageBoxWithCheck(QWidget* parent, const QString& title, const QString& text,
                            QMessageBox::StandardButtons buttons, const QString& checkText,
                            bool* checked)
{
    MessageRequest request;
    request.title = title;
    request.text = text;
    request.buttons = buttons;
    request.checkBoxText = checkText;
    // checked is in and out: its value sets the box's start state and is replaced by the answer.
    // When null the box starts unchecked and the answer is dropped.
    request.checkBoxDefault = checked ? *checked : false;
    const MessageAnswer answer = MessageService::ask(parent, request);
    if (checked) *checked = answer.checked;
    return answer.button;
}

bool FileExists(const QString& path) { return !path.isEmpty() && QFileInfo::exists(path); }

bool DirExists(const QString& path) { return path.isEmpty() || QFileInfo(path).isDir(); }

qint64 GetFileSize(const QString& path)
{
    QFileInfo info(path);
    return info.exists() ? info.size() : 0;
}

bool ReadTextFile(const QString& path, QString& text)
{
    QByteArray bytes;
    if (!ReadRegularFile(path, &bytes)) return false;
    // Text stops at the first NUL byte, so anything after one is dropped before UTF-8 decoding.
    const int zero = bytes.indexOf('\0');
    if (zero >= 0) bytes.truncate(zero);
    text = QString::fromUtf8(bytes);
    return true;
}

// ---------------------------------------------------------------- ffmpeg

namespace {
QString g_ffmpegProgram = QStringLiteral("ffmpeg");
}

void SetFFmpegProgram(const QString& nameOrPath) { g_ffmpegProgram = nameOrPath; }
QString FFmpegProgram() { return g_ffmpegProgram; }

QString FindHelperProgram(const QString& name)
{
    if (name.isEmpty()) return QString();
    // A name with a slash is taken as a path and returned made absolute only if executable.
    // Otherwise the program's own folder is tried before the PATH search, which gives an empty
    // string when nothing is found.
    if (name.contains('/')) return QFileInfo(name).isExecutable() ? QFileInfo(name).absoluteFilePath() : QString();
    const QString local = QCoreApplication::applicationDirPath() + "/" + name;
    if (QFileInfo(local).isExecutable() && QFileInfo(local).isFile()) return local;
    return QStandardPaths::findExecutable(name);
}

QString FFmpegProgramPath() { return FindHelperProgram(g_ffmpegProgram); }

namespace {
QString g_ownProgram;
}

QString OwnProgramPath() { return g_ownProgram.isEmpty() ? QCoreApplication::applicationFilePath() : g_ownProgram; }
void SetOwnProgramPath(const QString& path) { g_ownProgram = path; }

bool GetVideoDuration(const QString& path, double& seconds)
{
    LV_DEBUGV("Video Full Path", path);
    const QString program = FFmpegProgramPath();
    if (program.isEmpty()) {
        LV_ERRORV("ffmpeg not found", g_ffmpegProgram);
        return false;
    }
    QProcess process;
    // Output and error output are merged so the "Duration: " line is found wherever ffmpeg prints
    // it; with only an input given it prints the input's details and exits.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setWorkingDirectory(QFileInfo(program).absolutePath());
    const QStringList args{"-nostdin", "-hide_banner", "-i", path};
    LV_DEBUGV("Arguments", args);
    LV_DEBUGV("Working folder", process.workingDirectory());
    process.start(program, args);
    if (!process.waitForStarted(10000)) return false;
    // After 30 seconds the process is killed, and whatever it printed is still searched.
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished(2000);
    }
    const QString output = QString::fromUtf8(process.readAll());
    const int at = output.indexOf("Duration: ");
    if (at < 0) return false;
    // E.g. "Duration: 00:03:25.48, start..." gives hours 0 and minutes 3 from the first five
    // characters. The seconds text from 16 characters on stops at the comma as "25.48", so 205.48
    // is returned.
    const QString field = output.mid(at + 10, 11);  // hh:mm:ss.xx
    const double hours = field.mid(0, 2).toInt();
    const double minutes = field.mid(3, 2).toInt();
    bool ok = false;
    // The seconds run to the next comma (ffmpeg writes two decimals).
    QString secondsText = output.mid(at + 16);
    secondsText = secondsText.left(secondsText.indexOf(QRegExp("[^0-9.]")));
    const double secs = secondsText.toDouble(&ok);
    const double duration = hours * 3600 + minutes * 60 + (ok ? secs : 0);
    // A zero duration or unreadable seconds counts as failure and leaves seconds unchanged.
    if (duration == 0 || !ok) return false;
    seconds = duration;
    return true;
}

// ---------------------------------------------------------------- files

QByteArray EmptyWavFileBytes()
{
    static const unsigned char bytes[44] = {
        'R', 'I', 'F', 'F', 36, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
        16, 0, 0, 0, 1, 0, 2, 0, 0x44, 0xAC, 0, 0, 0x10, 0xB1, 0x02, 0,
        4, 0, 16, 0, 'd', 'a', 't', 'a', 0, 0, 0, 0};
    return QByteArray(reinterpret_cast<const char*>(bytes), 44);
}

QString CreateEmptyWavFile(const QString& path)
{
    // An existing path, whatever it holds, is reported as success without being touched;
    // "ERROR_NONE" is the success value and any other text is the error message.
    if (QFileInfo::exists(path)) return QStringLiteral("ERROR_NONE");
    QFile file(path);
    const QByteArray bytes = EmptyWavFileBytes();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush()) {
        file.close();
        // A partly written file is removed so a later call does not take it as done.
        file.remove();
        return QStringLiteral("Was not able to Write the Empty WAVE data to disk.");
    }
    file.close();
    return QStringLiteral("ERROR_NONE");
}

void SanitizeFileName(QString& name)
{
    for (const char c : {'\\', '/', ':', '*', '?', '"', '<', '>', '|'}) name.replace(QChar(c), QChar('-'));
}

// Doubling each & keeps Qt menus from taking it as a shortcut mark.
QString MenuLiteral(const QString& text) { return QString(text).replace('&', QLatin1String("&&")); }

QString MenuNumberEntry(int number)
{
    QString text = QString::number(number);
    // The shortcut mark goes before the last digit: 12 gives "1&2" and 5 gives "&5".
    return text.insert(text.size() - 1, '&');
}

void AddSlashToDriveLetter(QString& path)
{
    if (path.size() == 2 && path[0].isLetter() && path[1] == ':') path += '/';
}

bool IsDriveRoot(const QString& path)
{
    return path.size() == 3 && path[0].isLetter() && path[0].unicode() < 128 && path[1] == ':' &&
           (path[2] == '\\' || path[2] == '/');
}

QString BrowseForFolder(const QString& startFolder)
{
    return QFileDialog::getExistingDirectory(nullptr, "Please select the location for the new files:",
                                             startFolder, QFileDialog::ShowDirsOnly);
}

QString GetClipboardFilePath()
{
    QClipboard* clipboard = QApplication::clipboard();
    if (!clipboard) return QString();
    QString text = clipboard->text();
    // A "LV3Copy: " prefix (9 characters) is stripped, and the text is returned only when it names
    // an existing file.
    if (text.startsWith(QLatin1String("LV3Copy: "))) text.remove(0, 9);
    return QFileInfo(text).isFile() ? text : QString();
}

float** AllocChannelBuffers(int channels, qint64 samplesPerChannel)
{
    qDebug().noquote() << "[ALLOC] Allocating buffer for " << channels << "channels " << samplesPerChannel
                       << "samples each";
    if (channels <= 0 || samplesPerChannel < 0) return nullptr;
    // The pointer array is zero-filled and each channel gets at least one float, so no channel
    // pointer is null even for zero samples; the samples themselves are not initialized. If one
    // channel fails, those already made are freed and null is returned. The caller frees a success
    // with FreeChannelBuffers and the same channel count.
    float** buffers = new (std::nothrow) float*[size_t(channels)]();
    if (!buffers) return nullptr;
    for (int c = 0; c < channels; ++c) {
        buffers[c] = new (std::nothrow) float[size_t(samplesPerChannel > 0 ? samplesPerChannel : 1)];
        if (!buffers[c]) {
            for (int k = 0; k < c; ++k) delete[] buffers[k];
            delete[] buffers;
            LV_ERROR("Out of memory for channel buffers");
            return nullptr;
        }
    }
    return buffers;
}

void FreeChannelBuffers(float** buffers, int channels)
{
    qDebug().noquote() << "[ALLOC] Deallocating " << channels << "channels buffer";
    if (!buffers) return;
    for (int c = 0; c < channels; ++c) delete[] buffers[c];
    delete[] buffers;
}

// ---------------------------------------------------------------- Temp folder

namespace {
const char* const kMadeListName = ".lorvane-made";

QString madeListPath(const QString& folder) { return folder + "/" + kMadeListName; }
}  // namespace

void MarkTempFileMade(const QString& path)
{
    const QString folder = GetFolderSetting("Temp");
    const QFileInfo info(path);
    // The name as seen from the Temp folder: a plain name, or one below a
    // folder of it (the analyses' copies).
    const QString root = QDir(folder).canonicalPath();
    // canonicalPath is empty for a folder that does not exist, so such files are not recorded.
    // E.g. Temp /t and file /t/a/b.wav record "a/b.wav"; a file outside Temp is not recorded.
    const QString dir = QDir(info.absolutePath()).canonicalPath();
    if (root.isEmpty() || dir.isEmpty()) return;
    QString name;
    if (dir == root) name = info.fileName();
    else if (dir.startsWith(root + "/")) name = dir.mid(root.size() + 1) + "/" + info.fileName();
    else return;
    QLockFile lock(madeListPath(folder) + ".lock");
    lock.tryLock(2000);
    QFile list(madeListPath(folder));
    if (!list.open(QIODevice::Append | QIODevice::Text)) return;
    list.write(name.toUtf8() + "\n");
}

int ClearTempFolder(const QStringList& keep)
{
    const QString folder = GetFolderSetting("Temp");
    QLockFile lock(madeListPath(folder) + ".lock");
    lock.tryLock(2000);
    QFile list(madeListPath(folder));
    if (!list.open(QIODevice::ReadOnly | QIODevice::Text)) return 0;
    QStringList names;
    while (!list.atEnd()) {
        const QString name = QString::fromUtf8(list.readLine()).trimmed();
        if (!name.isEmpty() && !names.contains(name)) names << name;
    }
    list.close();
    int removed = 0;
    QStringList kept;
    for (const QString& name : names) {
        // Only names in this folder or below it; a list entry never reaches outside it.
        if (name.startsWith('/') || name.split('/').contains("..") || name.split('/').contains(".")) continue;
        if (keep.contains(name)) {
            kept << name;
            continue;
        }
        const QString path = folder + "/" + name;
        if (QFileInfo(path).isFile() && QFile::remove(path)) ++removed;
        else if (QFileInfo::exists(path)) kept << name;  // in use: try again next time
        // A folder of the program's own files goes once it is empty.
        if (name.contains('/')) QDir(folder).rmdir(name.section('/', 0, -2));
    }
    // The list is rewritten with only the kept names: removed files and names whose file has gone
    // leave it.
    if (list.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        for (const QString& name : kept) list.write(name.toUtf8() + "\n");
    }
    // The count is of files actually deleted; it is 0 also when there is no list.
    return removed;
}
