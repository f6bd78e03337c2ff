// Backend: the QML window and the properties of its item "param".
#include "backend.h"

#include <QApplication>
#include <QQmlApplicationEngine>
#include <QTimer>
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
    // Every caller may call this freely; the engine and connections are made only on the first
    // successful load.
    if (uiLoaded) return;
    LV_TRACE("Ok");
    initUpdaterResources();
    engine = new QQmlApplicationEngine();
    engine->load(QUrl("qrc:/qml/main.qml"));
    // When loading fails there are no root objects, so root and param stay null and set() does
    // nothing.
    root = engine->rootObjects().isEmpty() ? nullptr : engine->rootObjects().first();
    param = root ? root->findChild<QObject*>("param") : nullptr;
    if (!param) {
        // Without its window the updater can show nothing and would wait forever.
        LV_ERROR("The updater window could not be loaded");
        // main connects to ended only after Backend is constructed, so emitting here could be
        // lost. singleShot defers the emit to the event loop.
        QTimer::singleShot(0, this, [this] { emit ended(1); });
        return;
    }
    set("windowTitle", QString("LV Updater ") + kUpdaterVersion);
    set("installerAddress", options_.installerAddress);
    set("programFolder", options_.programFolder);
    set("programName", options_.programName);
    // The string form is used because param's signals are declared in QML and unknown at compile
    // time.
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
