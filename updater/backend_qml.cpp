// Backend: the QML window and the properties of its item "param".
#include "backend.h"

#include <QApplication>
#include <QQmlApplicationEngine>
#include <QVariant>

#include "trace.h"

namespace {
const char* const kUpdaterVersion = "1.7.0530";
}

void initUpdaterResources()
{
    Q_INIT_RESOURCE(updater);
}

void Backend::qmlInit()
{
    if (uiLoaded) return;
    LV_TRACE("Ok");
    initUpdaterResources();
    engine = new QQmlApplicationEngine();
    engine->load(QUrl("qrc:/qml/main.qml"));
    if (engine->rootObjects().isEmpty()) {
        LV_ERROR("The updater window could not be loaded");
        return;
    }
    root = engine->rootObjects().first();
    param = root->findChild<QObject*>("param");
    if (!param) {
        LV_ERROR("The updater window has no item \"param\"");
        return;
    }
    set("windowTitle", QString("LV Updater ") + kUpdaterVersion);
    set("installerAddress", options_.installerAddress);
    set("programFolder", options_.programFolder);
    set("programName", options_.programName);
    connect(param, SIGNAL(doAction(QString)), this, SLOT(qmlActions(QString)));
    connect(param, SIGNAL(dialogDone(QString)), this, SLOT(qmlDialogDone(QString)));
    // A window run ends with its window.
    connect(engine, &QQmlApplicationEngine::quit, this, [this] { emit ended(0); });
    uiLoaded = true;
}

void Backend::set(const char* name, const QVariant& value)
{
    if (param) param->setProperty(name, value);
}

void Backend::showLayer(const QString& layer)
{
    set("show", layer);
}

void Backend::showProgress(const QString& text, int interval)
{
    set("pgDone", false);
    set("pgText", text);
    set("pgInterval", interval);
    qmlInit();
    showLayer("progress");
}

void Backend::showDialog(const QString& kind)
{
    qmlInit();
    set("messageBoxShow", kind);
}
