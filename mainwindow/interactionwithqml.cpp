/*
 * Hosts a QML control panel in a given parent widget and sizes the main window around it. load
 * creates the QQuickWidget and finds the root item and its child named param. load must come
 * before setupScaling, which needs the root for its changeScaleFactor connection and reads the
 * stored scale. connectScaleFactorButton builds its list from the range that setup computed.
 * Values reach QML as properties of the param object or, in state LV, through signalToQML. Window
 * geometry comes from screenInfo, which setScreenInfoProvider can replace.
 */
#include "interactionwithqml.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QInputDialog>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QQmlError>
#include <QQuickItem>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QScreen>
#include <QSettings>
#include <QVBoxLayout>
#include <cmath>

#include "generalfuncs.h"
#include "logging.h"

static void InitPanelResourcesOnce()
{
    Q_INIT_RESOURCE(qml);
    Q_INIT_RESOURCE(svg);
    Q_INIT_RESOURCE(fonts);
}

void LvInitPanelResources()
{
    // The static flag makes repeated panels register the qml, svg and fonts resources only once.
    static bool done = false;
    if (done) return;
    done = true;
    InitPanelResourcesOnce();
}

namespace {
const char* const kScaleKey = "Lorvane 5/scaleFactor";

// The panel draws with OpenGL where a context can be made; without one (a
// virtual machine, remote X) it draws with Qt Quick's software back end
// rather than ending the program. Chosen once, before the first panel.
void ChoosePanelBackend()
{
    static bool chosen = false;
    if (chosen) return;
    chosen = true;
    // A software back end already set by the program or by QT_QUICK_BACKEND needs no probe.
    if (QQuickWindow::sceneGraphBackend() == QLatin1String("software") ||
        qgetenv("QT_QUICK_BACKEND") == "software")
        return;
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    // The probe needs an offscreen surface and a context that can be made current on it; the back
    // end is switched only when one of these steps fails.
    if (surface.isValid() && context.create() && context.makeCurrent(&surface)) {
        context.doneCurrent();
        return;
    }
    LV_DEBUG("No OpenGL context can be made: the control panel draws with the software back end");
    QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
}

std::function<QmlScreenInfo()>& ScreenProvider()
{
    // Empty until setScreenInfoProvider sets it; until then, screenInfo reads the primary screen.
    static std::function<QmlScreenInfo()> provider;
    return provider;
}
}  // namespace

QmlScreenInfo InteractionWithQML::screenInfo()
{
    if (ScreenProvider()) return ScreenProvider()();
    QmlScreenInfo info;
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        info.geometry = screen->geometry();
        info.available = screen->availableGeometry();
        info.logicalDpiX = screen->logicalDotsPerInchX();
    }
    return info;
}

void InteractionWithQML::setScreenInfoProvider(std::function<QmlScreenInfo()> provider)
{
    ScreenProvider() = std::move(provider);
}

InteractionWithQML::InteractionWithQML() : QWidget(nullptr)
{
    LvInitPanelResources();
}

InteractionWithQML::~InteractionWithQML()
{
    // The destroyed handlers in load null both pointers when the parent deletes them first, and
    // deleting a null pointer does nothing.
    delete layout;
    delete quickWidget;
}

bool InteractionWithQML::load(const QmlSurfaceSettings& surface)
{
    parentWidget = surface.parentWidget;
    mainWindow = surface.mainWindow;
    state = surface.state;
    source = surface.source;

    ChoosePanelBackend();
    // The widget and the layout both belong to parentWidget; the view sizes itself to the root
    // item.
    quickWidget = new QQuickWidget(parentWidget);
    quickWidget->setResizeMode(QQuickWidget::SizeViewToRootObject);
    quickWidget->setSource(source);
    layout = new QVBoxLayout(parentWidget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(quickWidget);
    // The parent widget may go first and take both with it: never touch them after that.
    connect(quickWidget, &QObject::destroyed, this, [this]() {
        quickWidget = nullptr;
        rootObject = nullptr;
        paramObject = nullptr;
    });
    connect(layout, &QObject::destroyed, this, [this]() { layout = nullptr; });

    // A root item is taken only when the QML reached Ready. Otherwise the QML errors, or "no root
    // object", go to the log and a message box, and load returns false with the widget left in
    // place.
    QQuickItem* root = quickWidget->status() == QQuickWidget::Ready ? quickWidget->rootObject() : nullptr;
    if (!root) {
        QStringList lines;
        for (const QQmlError& error : quickWidget->errors()) lines << error.toString();
        const QString details = lines.isEmpty() ? QStringLiteral("no root object") : lines.join('\n');
        LV_ERRORV("control panel not loaded from " + source.toString(), details);
        ShowMessageBox(mainWindow, kProgramTitle,
                       QStringLiteral("The control panel could not be loaded:\n%1").arg(details));
        rootObject = nullptr;
        paramObject = nullptr;
        return false;
    }
    rootObject = root;
    // The param object may be absent, and then setParam does nothing.
    paramObject = rootObject->findChild<QObject*>(QStringLiteral("param"));
    if (!state.isEmpty()) rootObject->setProperty("state", state);
    rootObject->setProperty("defScale", scaleFactor);
    quickWidget->setFocus(Qt::OtherFocusReason);
    quickWidget->setFocusPolicy(Qt::StrongFocus);
    fitToWindow();
    updateFontSize();
    // Only in state LV is signalToQML wired to the root's valueFromBackend, so only then does
    // sendValue's model-field path reach QML.
    if (state == QLatin1String("LV")) {
        connect(this, SIGNAL(signalToQML(QString, QString, QVariant, bool)), rootObject,
                SIGNAL(valueFromBackend(QString, QString, QVariant, bool)));
    }
    quickWidget->show();
    return true;
}

void InteractionWithQML::setParam(const QString& name, const QVariant& value)
{
    // The name goes in as Latin-1. QObject::setProperty on a name the object does not declare adds
    // a dynamic property.
    if (paramObject) paramObject->setProperty(name.toLatin1().constData(), value);
}

void InteractionWithQML::sendValue(const QString& element, const QString& name, const QVariant& value,
                                   bool emitFlag)
{
    // Routing: element params sets the property `name` directly, and a model field name is sent as
    // a signal. Anything else becomes the property element_name: element eq with name gain sets
    // eq_gain.
    if (element == QLatin1String("params")) {
        setParam(name, value);
    } else if (modelFieldNames.contains(name)) {
        emit signalToQML(element, name, value, emitFlag);
    } else {
        setParam(element + '_' + name, value);
    }
}

void InteractionWithQML::setupScaling(int width, int height, QSettings* settingsObject)
{
    settings = settingsObject;
    initScaleFactor(width, height);
}

void InteractionWithQML::fitToWindow()
{
    if (!quickWidget || !mainWindow) return;
    // The quick widget covers the whole main window, and the root item is sized to match it.
    quickWidget->setGeometry(0, 0, mainWindow->width(), mainWindow->height());
    if (rootObject) {
        rootObject->setProperty("width", quickWidget->width());
        rootObject->setProperty("height", quickWidget->height());
    }
}

void InteractionWithQML::restoreFocus()
{
    if (!quickWidget) return;
    quickWidget->setFocus(Qt::OtherFocusReason);
    quickWidget->setFocusPolicy(Qt::StrongFocus);
}

void InteractionWithQML::ensureKeyFocus()
{
    QQuickWindow* scene = quickWidget ? quickWidget->quickWindow() : nullptr;
    if (!scene || scene->activeFocusItem()) return;
    // A popup menu that closed leaves the widget the focus but its scene
    // none: the scene takes the focus again through the focus-in the widget
    // would have passed on.
    if (!quickWidget->hasFocus()) quickWidget->setFocus(Qt::OtherFocusReason);
    QFocusEvent focusIn(QEvent::FocusIn, Qt::OtherFocusReason);
    QCoreApplication::sendEvent(scene, &focusIn);
}

void InteractionWithQML::setMaximizedState(int windowState)
{
    // The param is sent only when the maximized state changes. While maximized, the height, resize
    // and centre calls leave the window alone.
    if (!maximized && windowState == Qt::WindowMaximized) {
        maximized = true;
        setParam("isMainWindowMaximized", true);
    } else if (maximized && windowState != Qt::WindowMaximized) {
        maximized = false;
        setParam("isMainWindowMaximized", false);
    }
}

void InteractionWithQML::setWindowHeight(int height)
{
    if (maximized || !mainWindow) return;
    const QRect available = screenInfo().available;
    // The window with its frame (title bar, borders) stays inside the
    // available area: the panel shrinks the chart, or scrolls, instead.
    const int frame = mainWindow->isVisible() ? mainWindow->frameGeometry().height() - mainWindow->height() : 0;
    // Example: an available height of 1040, a frame of 30 and a request of 1200 give 1010, and the
    // height is never below 1. The frame is known only once the window is shown; before that it
    // counts as 0.
    const int h = std::max(1, std::min(height, available.height() - frame));
    const bool grew = mainWindow->height() < h;
    mainWindow->setMinimumHeight(h);
    mainWindow->resize(mainWindow->width(), h);
    fitToWindow();
    const QRect outer = mainWindow->frameGeometry();
    const bool outside = outer.top() < available.top() || outer.bottom() > available.bottom();
    // After growing, or when the frame leaves the available area, the window moves a third of the
    // leftover height below the available top: 1040 available and a 740 frame put it 100 below.
    if (grew || outside)
        mainWindow->move(mainWindow->x(),
                         available.top() + std::max(0, (available.height() - outer.height()) / 3));
}

void InteractionWithQML::resizeWindow(int width, int height, bool clamp)
{
    if (maximized || !clamp || !mainWindow) return;
    const QRect screen = screenInfo().geometry;
    // The size is clamped to the full screen geometry, not the available area. Nothing happens
    // unless clamp is true.
    mainWindow->resize(std::min(width, screen.width()), std::min(height, screen.height()));
    fitToWindow();
}

void InteractionWithQML::centerWindow()
{
    if (maximized || !mainWindow) return;
    const QRect available = screenInfo().available;
    // Centred across the width and a quarter of the spare height down, both measured from the
    // origin.
    mainWindow->move((available.width() - mainWindow->width()) / 2,
                     (available.height() - mainWindow->height()) / 4);
}

void InteractionWithQML::connectScaleFactorButton(QComboBox* combo, QAbstractButton* button, double step)
{
    if (!combo || !button || step <= 0) return;
    combo->clear();
    // Count in whole steps so that rounding never skips or repeats a value.
    const int count = int(std::floor((maxScale - minScale) / step + 1e-9));
    for (int i = 0; i <= count; ++i) {
        const double value = minScale + i * step;
        if (value == 0.0) continue;
        combo->addItem(QString::number(value, 'f', 2));
    }
    combo->setCurrentText(QString::number(scaleFactor, 'f', 2));
    connect(button, SIGNAL(clicked(bool)), this, SLOT(scaleFactorResizeClick(bool)));
    scaleCombo = combo;
}

void InteractionWithQML::updateFontSize()
{
    if (!rootObject) return;
    const double dpi = screenInfo().logicalDpiX;
    // Fonts shrink as the logical DPI grows, then scale: DPI 144 gives x 1.5, int(10 / 1.5) = 6,
    // and 6 times a scale of 1.25 is 7.5, stored as 7. A DPI of 0 counts as 96.
    double x = dpi / 96.0;
    if (dpi == 96.0 || x == 0.0) x = 1.0;
    rootObject->setProperty("fontSizeDEF", int(int(10 / x) * scaleFactor));
}

bool InteractionWithQML::scaleInRange(double scale) const
{
    // Zero is refused even where the range would admit it.
    return scale != 0.0 && scale >= minScale && scale <= maxScale;
}

void InteractionWithQML::readScaleFactorSetting()
{
    // A missing key or a null settings object reads as 1, and a value outside the range is
    // replaced by 1.
    const double stored = settings ? settings->value(kScaleKey, 1).toDouble() : 1.0;
    scaleFactor = scaleInRange(stored) ? stored : 1.0;
}

void InteractionWithQML::writeScaleFactorSetting()
{
    if (!settings) return;
    // An out-of-range scale is written as 1, and the file is synced at once.
    settings->setValue(kScaleKey, scaleInRange(scaleFactor) ? scaleFactor : 1.0);
    settings->sync();
}

void InteractionWithQML::initScaleFactor(int width, int height)
{
    // UniqueConnection keeps a repeated setup from connecting the signal twice.
    if (rootObject)
        connect(rootObject, SIGNAL(changeScaleFactor()), this, SLOT(scaleFactorResizeWindow()),
                Qt::UniqueConnection);
    baseWidth = width;
    baseHeight = height;
    readScaleFactorSetting();
    // An unusable stored scale is replaced by the 1 it reads as; a usable one
    // stays what the user chose while the screen may allow less of it.
    const double stored = settings ? settings->value(kScaleKey, 1).toDouble() : 1.0;
    // The two differ only when the stored value was unusable and read as 1, which is then written
    // back.
    if (stored != scaleFactor) writeScaleFactorSetting();
    const int availableHeight = screenInfo().available.height();
    // The largest scale is the available height over baseHeight + 164, rounded down to a multiple
    // of 0.02. For example, 1040 over 600 + 164 is 1.361, which gives 1.36.
    maxScale = std::floor(double(availableHeight) / (baseHeight + 164) * 50.0) / 50.0;
    // A small screen must not push the largest scale below the smallest one
    // (nor the scale itself out of its range).
    if (maxScale < minScale) maxScale = minScale;
    scaleFactor = std::clamp(scaleFactor, minScale, maxScale);
    if (parentWidget) parentWidget->setMinimumSize(baseWidth, baseHeight);
    // Forced so that QML gets the scale even when it is unchanged. Not chosen, so a scale clamped
    // to this screen is not written over the user's setting.
    applyScaleFactor(scaleFactor, true, false);
}

void InteractionWithQML::applyScaleFactor(double scale, bool force, bool chosen)
{
    // Example: a base of 800 by 600 at 1.25 gives 1000 by 750, truncated to whole pixels. This
    // becomes the parent's minimum and the window's size.
    const int w = int(baseWidth * scale);
    const int h = int(baseHeight * scale);
    if (parentWidget) parentWidget->setMinimumSize(w, h);
    resizeWindow(w, h, true);
    setScaleFactor(scale, force, chosen);
    centerWindow();
    LV_DEBUGV(">>>>>>>>>>>", scale);
}

void InteractionWithQML::setScaleFactor(double scale, bool force, bool chosen)
{
    // Without force, an unchanged scale does nothing; only a chosen scale is saved.
    if (!force && scale == scaleFactor) return;
    scaleFactor = scale;
    if (chosen) writeScaleFactorSetting();
    if (rootObject) rootObject->setProperty("defScale", scale);
    setParam("defaultMinumumHeight", int(baseHeight * scale));
    updateFontSize();
}

void InteractionWithQML::scaleFactorResizeWindow()
{
    bool ok = false;
    const QString text = QInputDialog::getText(mainWindow, QStringLiteral("%%"), QStringLiteral("scale factor:"),
                                               QLineEdit::Normal, QString(), &ok);
    double result = 1.0;
    // Cancel, an empty text, a non-number, 0 or an infinite value all give 1. The result is
    // clamped to the range and applied only when it differs from the current scale.
    if (ok && !text.trimmed().isEmpty()) {
        bool isNumber = false;
        const double typed = text.trimmed().toDouble(&isNumber);
        if (isNumber && typed != 0.0 && std::isfinite(typed)) result = typed;
    }
    result = std::clamp(result, minScale, maxScale);
    if (result != scaleFactor) applyScaleFactor(result, false);
}

void InteractionWithQML::scaleFactorResizeClick(bool)
{
    if (!scaleCombo) return;
    bool ok = false;
    const double value = scaleCombo->currentText().toDouble(&ok);
    // A text that does not parse, or that parses to 0, changes nothing.
    if (ok && value != 0.0) applyScaleFactor(value, false);
}
