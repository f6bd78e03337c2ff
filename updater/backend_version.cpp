// Backend: the version check and the settings file that records what is installed.
#include "backend.h"

#include <QNetworkInterface>
#include <QSettings>
#include <QUrl>

#include "programversion.h"
#include "serveraddress.h"
#include "trace.h"

void Backend::versionCheck()
{
    LV_TRACE("ok");
    if (!updatesSetUp()) {
        // Nothing to ask: this build names no update server or no release key.
        LV_ERROR("Updates are not set up in this build (no update server address or release key)");
        qmlInit();
        showLayer(silent ? "" : "no");
        showDialog("notsetup");
        return;
    }
    if (!silent) showProgress("checking for updates", 200);
    settingsLoad();
    versionRequest();
}

void Backend::settingsLoad()
{
    LV_TRACE("ok");
    if (!settings) settings = new QSettings(settingsPath(), QSettings::IniFormat, this);
    settings->sync();
    versionCur = installedVersion(versionParse(settings->value("current").toString()));
    versionNew = versionCur;
}

UpdateVersion Backend::installedVersion(const UpdateVersion& recorded) const
{
    UpdateVersion own;
    if (!askProgramVersion(exePath(), &own)) {
        LV_TRACE("the program does not tell its version; recorded: " + recorded.text);
        return recorded;
    }
    if (own.text != recorded.text) LV_TRACE("the program is " + own.text + ", recorded: " + recorded.text);
    return own;
}

bool Backend::settingsSave(const QString& current, const QString& prev)
{
    LV_TRACE("ok");
    settings->setValue("current", current);
    settings->setValue("prev", prev);
    settings->sync();
    // Read back by a reader of its own: a settings object goes on reporting
    // its first failed write (a full disk) after later ones succeeded.
    const QSettings disk(settingsPath(), QSettings::IniFormat);
    if (disk.value("current").toString() == current && disk.value("prev").toString() == prev) return true;
    LV_ERROR("Could not write the settings file " + settingsPath() + " (is the disk full?)");
    return false;
}

bool Backend::isInternet() const
{
    bool any = false;
    for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
        const auto flags = iface.flags();
        if (!(flags & QNetworkInterface::IsUp) || (flags & QNetworkInterface::IsLoopBack)) continue;
        for (const QNetworkAddressEntry& entry : iface.addressEntries()) {
            LV_TRACE(entry.ip().toString() + " " + entry.netmask().toString());
            any = true;
        }
    }
    return any;
}

void Backend::versionRequest()
{
    // A server on this machine needs no network interface; any other does,
    // and without one the user is told so (never "up to date").
    if (!isLoopbackUrl(QUrl(options_.baseAddress)) && !isInternet()) {
        fail("No network connection: no network interface is up.");
        return;
    }
    requestKind = 0;
    serverRequest({"version.txt"});
}

void Backend::versionProcess(const QByteArray& body)
{
    LV_TRACE("VERSION " + QString::fromLatin1(body.left(64).toPercentEncoding(" ./")));
    UpdateVersion offered;
    if (!versionFromServer(body, offered)) {
        fail("The update server's version file does not hold a version number.");
        return;
    }
    versionNew = offered;
    set("versionNew", versionNew.text);
    set("versionCur", versionCur.text);
    versionCompare();
}

void Backend::versionCompare()
{
    const QString verdict = versionNewer(versionNew, versionCur) ? "new" : "last";
    LV_TRACE(versionCur.text + " -> " + versionNew.text + ": " + verdict);
    qmlInit();
    showLayer(silent ? "" : "no");
    set("pgDone", false);
    showDialog(verdict);
}
