/*
 * Builds the shared fixture for the panel tests. A chained Qt message handler collects every
 * warning, plus any message whose text looks QML-related, into one process-wide list that TearDown
 * requires to be empty. SetUp resets the configuration and installs a fixed desktop. start()
 * builds the harness, routes its onLine callback into `lines`, and shows it. The input helpers aim
 * synthetic mouse and key events at the host surface or the harness window, then call settle() to
 * drain the event queue. row, setRow and ribbonRow read and write list models found by objectName
 * under the harness root.
 */
#include "panelfixture.h"
#include "quickfind.h"

#include <QApplication>
#include <QKeyEvent>
#include <QQmlEngine>
#include <QTextStream>

namespace paneltest {

// A function-local static, so the list exists before the handler first writes to it and is shared
// by every test in the process; SetUp clears it for each test.
QStringList& CapturedWarnings()
{
    static QStringList warnings;
    return warnings;
}

// Kept so that each captured message is still passed on to the handler that was active before, and
// so still reaches normal output.
static QtMessageHandler gPreviousHandler = nullptr;

static void CaptureHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Warnings, critical and fatal messages are always considered, and so is a message of any type
    // that mentions QML, a qrc:/ path or a binding loop, such as a debug-level "Binding loop"
    // report.
    const bool qmlText = message.contains(QLatin1String("qrc:/")) || message.contains(QLatin1String("QML")) ||
                         message.contains(QLatin1String("qml:")) || message.contains(QLatin1String("Binding loop"));
    if (type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg || qmlText) {
        // These three kinds of text are never recorded, even when they arrive as warnings, so they
        // cannot fail a test.
        if (!message.startsWith(QLatin1String("QStandardPaths")) && !message.contains(QLatin1String(">>>>")) &&
            !message.contains(QLatin1String("propagateSizeHints")))
            CapturedWarnings() << message;
    }
    if (gPreviousHandler) gPreviousHandler(type, context, message);
}

void InstallWarningCapture()
{
    static bool installed = false;
    // Installing twice would make gPreviousHandler point at CaptureHandler itself, and every
    // message would then recurse without end.
    if (installed) return;
    installed = true;
    gPreviousHandler = qInstallMessageHandler(CaptureHandler);
}

QQuickItem* FindItem(QQuickItem* from, const QString& name)
{
    return lvtest::FindQuickItem(from, name);
}

// Searches depth-first and returns the first match: the object itself, then its QObject
// descendants, then the visual children of a QQuickItem, which need not be QObject children. A
// null start gives null.
QObject* FindObject(QObject* from, const QString& name)
{
    if (!from) return nullptr;
    if (from->objectName() == name) return from;
    if (QObject* found = from->findChild<QObject*>(name)) return found;
    if (auto* item = qobject_cast<QQuickItem*>(from))
        for (QQuickItem* child : item->childItems())
            if (QObject* found = FindObject(child, name)) return found;
    return nullptr;
}

void PanelTest::SetUp()
{
    InstallWarningCapture();
    // Cleared per test, so a warning from an earlier test is never blamed on this one.
    CapturedWarnings().clear();
    ResetConfigurationForTests();
    ASSERT_TRUE(InitConfiguration());
    // Removing the stored scale makes every test start from the same scale instead of one left by
    // an earlier test.
    gsettings->remove("Lorvane 5/scaleFactor");
    // A desktop large enough for the whole panel at scale 1 (tests of small screens set their own).
    InteractionWithQML::setScreenInfoProvider([]() {
        QmlScreenInfo info;
        info.geometry = QRect(0, 0, 1920, 1080);
        // The available area is 40 pixels shorter than the screen, as it would be with a taskbar.
        info.available = QRect(0, 0, 1920, 1040);
        info.logicalDpiX = 96;
        return info;
    });
}

void PanelTest::TearDown()
{
    // The harness is destroyed and its deferred deletions are flushed before the check, so
    // warnings raised while tearing down count against this test.
    harness.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(CapturedWarnings().isEmpty()) << CapturedWarnings().join('\n').toStdString();
    // Cleared so that the fixed desktop does not outlive the test.
    InteractionWithQML::setScreenInfoProvider({});
}

void PanelTest::start(bool enable)
{
    harness = std::make_unique<PanelHarness>();
    ASSERT_TRUE(harness->loaded());
    // Set before show(), so lines emitted while the window appears are recorded too.
    harness->onLine = [this](const QString& line) { lines << line; };
    harness->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(harness.get()));
    settle(150);
    setParam("disableQML", !enable);
    settle(150);
    // Discards everything recorded during startup, so each test begins with an empty `lines`.
    take();
}

QQuickItem* PanelTest::item(const QString& name)
{
    // EXPECT_NE records a failure but still returns null; centerOf checks for that and falls back
    // to (0,0).
    QQuickItem* found = FindItem(qobject_cast<QQuickItem*>(harness->root()), name);
    EXPECT_NE(found, nullptr) << "no item " << name.toStdString();
    return found;
}

QPoint PanelTest::centerOf(const QString& name)
{
    // A frame brings every layout up to date before positions are read.
    harness->host().surface()->grabFramebuffer();
    QQuickItem* it = item(name);
    if (!it) return {};
    // The centre in scene coordinates, used directly as a position on the surface widget. For
    // example, a 40x20 item whose scene origin is (100,10) gives (120,20).
    const QPointF p = it->mapToScene(QPointF(it->width() / 2, it->height() / 2));
    return p.toPoint();
}

void PanelTest::click(const QString& name, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    QTest::mouseClick(harness->host().surface(), button, modifiers, centerOf(name));
    settle();
}

void PanelTest::doubleClick(const QString& name)
{
    // What a person does: press, release, press (the double click), release.
    const QPoint p = centerOf(name);
    QWidget* surface = harness->host().surface();
    QTest::mouseClick(surface, Qt::LeftButton, Qt::NoModifier, p);
    QTest::mouseDClick(surface, Qt::LeftButton, Qt::NoModifier, p);
    QTest::mouseRelease(surface, Qt::LeftButton, Qt::NoModifier, p);
    settle();
}

void PanelTest::press(const QString& name)
{
    QTest::mousePress(harness->host().surface(), Qt::LeftButton, Qt::NoModifier, centerOf(name));
    settle();
}

void PanelTest::release(const QString& name)
{
    QTest::mouseRelease(harness->host().surface(), Qt::LeftButton, Qt::NoModifier, centerOf(name));
    settle();
}

void PanelTest::key(int k, Qt::KeyboardModifiers modifiers, bool isPress)
{
    QKeyEvent event(isPress ? QEvent::KeyPress : QEvent::KeyRelease, k, modifiers);
    // Sent to the harness window rather than the quick surface, as if the window had keyboard
    // focus.
    QApplication::sendEvent(harness.get(), &event);
    settle();
}

void PanelTest::typeInto(const QString& boxName, const QString& text, int commitKey)
{
    QQuickItem* box = item(boxName);
    ASSERT_NE(box, nullptr);
    // The box exposes its text field through an "input" property. That field gets focus and is
    // emptied first, so the typed text replaces the old value instead of being appended to it.
    QObject* input = box->property("input").value<QObject*>();
    ASSERT_NE(input, nullptr);
    auto* inputItem = qobject_cast<QQuickItem*>(input);
    inputItem->forceActiveFocus();
    input->setProperty("text", QString());
    QTest::keyClicks(harness->host().surface(), text);
    QTest::keyClick(harness->host().surface(), Qt::Key(commitKey));
    settle();
    // Key releases pass on to the window (which ignores them); they are not what is looked at here.
    QStringList kept;
    // This removes every "keyPressed " line, including any recorded earlier that has not yet been
    // taken.
    for (const QString& line : lines)
        if (!line.startsWith(QLatin1String("keyPressed "))) kept << line;
    lines = kept;
}

void PanelTest::send(const QString& element, const QString& name, const QVariant& value, bool emitFlag)
{
    harness->host().sendValue(element, name, value, emitFlag);
    settle();
}

QVariant PanelTest::paramValue(const char* name)
{
    return harness->param()->property(name);
}

void PanelTest::setParam(const char* name, const QVariant& value)
{
    harness->param()->setProperty(name, value);
    settle();
}

// Linear search over the model's role names. An unknown field gives -1, and data() with that role
// then returns an invalid QVariant.
static int RoleOf(QAbstractItemModel* model, const QString& field)
{
    const auto roles = model->roleNames();
    for (auto it = roles.begin(); it != roles.end(); ++it)
        if (QString::fromUtf8(it.value()) == field) return it.key();
    return -1;
}

static QAbstractItemModel* RootModel(QObject* root)
{
    return qobject_cast<QAbstractItemModel*>(FindObject(root, "rootModel"));
}

QVariant PanelTest::row(const QString& rowName, const QString& field)
{
    QAbstractItemModel* model = RootModel(harness->root());
    if (!model) return {};
    const int nameRole = RoleOf(model, "name");
    // Only the first row with a matching name is read. An unknown name or a missing model gives an
    // invalid QVariant.
    for (int i = 0; i < model->rowCount(); ++i)
        if (model->index(i, 0).data(nameRole).toString() == rowName)
            return model->index(i, 0).data(RoleOf(model, field));
    return {};
}

void PanelTest::setRow(const QString& rowName, const QString& field, const QVariant& value)
{
    QAbstractItemModel* model = RootModel(harness->root());
    ASSERT_NE(model, nullptr);
    const int nameRole = RoleOf(model, "name");
    // Unlike row(), this writes every row whose name matches, not only the first.
    for (int i = 0; i < model->rowCount(); ++i)
        if (model->index(i, 0).data(nameRole).toString() == rowName)
            model->setData(model->index(i, 0), value, RoleOf(model, field));
    settle();
}

QVariant PanelTest::ribbonRow(int key, const QString& field)
{
    auto* model = qobject_cast<QAbstractItemModel*>(FindObject(harness->root(), "ribbonsModel"));
    if (!model) return {};
    // key is a row index. A row out of range gives an invalid index and so an empty QVariant.
    return model->index(key, 0).data(RoleOf(model, field));
}

QStringList PanelTest::take()
{
    QStringList out;
    // The filter runs when lines are taken. Chart lines dropped here are lost for good, even if
    // keepChartRect is set later.
    for (const QString& line : lines)
        if (keepChartRect || !line.startsWith(QLatin1String("newValue chartrect "))) out << line;
    lines.clear();
    return out;
}

void PanelTest::settle(int ms)
{
    // Events are processed both before and after the wait, so work posted during the wait is also
    // handled. With ms of 0, only the two passes run.
    QCoreApplication::processEvents();
    if (ms > 0) QTest::qWait(ms);
    QCoreApplication::processEvents();
}

}  // namespace paneltest
