// LVUpdater's one class: it checks the update server for a newer build of the
// main program, downloads and verifies it, swaps it in for the installed one
// (keeping that one as "<program>.old") and can swap the backup back. It drives
// the QML window through the properties of the window's item "param" and gets
// the user's choices back from it as action names.
//
// Updates are set up in a build that names the update server and the key that
// signs its releases; a build without them says so instead of asking a server.
// A replacement or rollback that a previous run left half-done (killed, power
// lost) is finished or undone when the updater starts (programswap.h).
//
// Everything runs on the GUI thread; network replies arrive as signals through
// the event loop.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QLockFile>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

#include "version.h"

class QApplication;
class QNetworkAccessManager;
class QQmlApplicationEngine;
class QSettings;
class QTimer;

// Where the updater works and how far it trusts the server.
struct BackendOptions {
    QString programFolder;      // holds the main program (the updater's own folder)
    QString programName = "lorvane5";
    QString dataFolder;         // downloads, settings file and lock file
    QString baseAddress;        // the update server; "updates" follows it (empty: not set up)
    QString installerAddress;   // the full installer, linked from the "error" dialog
    QByteArray publicKey;       // Ed25519 key that signs the downloads
    int timeoutMs = 30000;      // whole time of a small request; longest pause in any
    int downloadTimeoutMs = 30 * 60 * 1000;   // whole time of the program download
    qint64 maxDownloadBytes = qint64(512) << 20;
};

class Backend : public QObject {
    Q_OBJECT
public:
    Backend(QApplication* application, const QStringList& arguments, const BackendOptions& options,
            QObject* parent = nullptr);
    ~Backend() override;

    // False when another updater holds the lock file: this one must not run.
    bool started() const { return lock_ != nullptr; }
    bool isSilence() const { return silent; }
    QObject* window() const { return root; }
    QObject* params() const { return param; }

    // The text of the updater's settings file and its place.
    QString settingsPath() const;
    // The file that says which replacement or rollback is under way.
    QString journalPath() const;
    // An update server and the key of its releases are known.
    bool updatesSetUp() const;

signals:
    // The program should end with this exit code.
    void ended(int code);

public slots:
    void serverRequest(QStringList parts);
    void serverResponce();
    void serverResponceError(QNetworkReply::NetworkError code);
    void serverResponceProgress(qint64 received, qint64 total);
    void qmlInit();
    void qmlActions(QString name);
    // The message dialog closed and no other one is waiting to open.
    void qmlDialogDone(QString kind);

private:
    // backend_version.cpp
    void versionCheck();
    void versionRequest();
    void versionProcess(const QByteArray& body);
    void versionCompare();
    void settingsLoad();
    // Records the installed and the previous version; false when the file
    // could not be written (it keeps what it held).
    bool settingsSave(const QString& current, const QString& prev);
    bool isInternet() const;
    // The main program's own version when it tells it, else the recorded one.
    UpdateVersion installedVersion(const UpdateVersion& recorded) const;

    // backend_server.cpp
    bool serverHeaders();
    void serverData();
    void serverTimeout();
    void dropReply();
    void fail(const QString& detail);

    // backend_file.cpp
    void fileRequest();
    void signatureProcess(const QByteArray& body);
    void fileProcess();
    bool saveToDisk(const QString& path);
    void fileReplace();
    void fileUndo();
    // Finishes or undoes what a previous run left half-done.
    void recoverInterrupted();
    // Starts the main program (the result dialogs' "Start Lorvane 5").
    void startProgram();
    // False (and the error dialog) when the main program's folder is not the user's to change.
    bool programFolderWritable();
    void stepFailed(const QString& dialog, const QString& what, const QString& code);
    QString exePath() const;
    QString downloadFolder() const;
    QString downloadPath() const;

    // backend_qml.cpp
    void set(const char* name, const QVariant& value);
    void showDialog(const QString& kind);
    // A dialog that ends a replacement or rollback: it offers to start the
    // program when there is one to start.
    void showResult(const QString& kind);
    void showLayer(const QString& layer);
    // The progress layer with its bar creeping one step every `interval` ms.
    void showProgress(const QString& text, int interval);

    QApplication* application;
    QQmlApplicationEngine* engine = nullptr;
    QObject* root = nullptr;
    QObject* param = nullptr;
    QSettings* settings = nullptr;
    QNetworkAccessManager* network = nullptr;
    QNetworkReply* reply = nullptr;
    QNetworkRequest request;
    int requestKind = 0;        // 0 version file, 1 program file, 2 its signature
    UpdateVersion versionCur;
    UpdateVersion versionNew;
    QStringList baseParts;
    bool uiLoaded = false;
    bool silent = false;

    BackendOptions options_;
    std::unique_ptr<QLockFile> lock_;
    QTimer* deadline_ = nullptr;
    QByteArray body_;           // small replies (version text, signature)
    QFile part_;                // the program file as it arrives
    qint64 expected_ = -1;      // the reply's Content-Length
    qint64 received_ = 0;
    QByteArray signature_;
    bool working_ = false;      // a request or a replacement is under way
};

// Makes the window's QML files reachable under "qrc:/qml/" (the library is static).
void initUpdaterResources();

// "--silence" as the first argument after the program name, exactly.
bool isSilentRun(const QStringList& arguments);
