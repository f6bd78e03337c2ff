/*
 * Hosts the QML control panel in a plain widget and turns the panel's signals into one-line text
 * reports sent through onLine. Text commands go back to the panel through handleInputLine, which
 * parses them and passes them to the InteractionWithQML host. The constructor loads the panel and
 * connects its signals only when loading succeeds. Size, window-state and key events are forwarded
 * to the host, which keeps the panel matched to the window.
 */
#include "panelharness.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQuickWidget>
#include <QResizeEvent>
#include <QSettings>

#include "configuration.h"
#include "json.h"

// If the QML fails to load, construction stops early. loaded_ stays false and no signals are
// connected, so callers must check loaded().
PanelHarness::PanelHarness(const QString& state) : QWidget(nullptr)
{
    resize(kBaseWidth, kBaseHeight);
    setMinimumSize(kBaseWidth, kBaseHeight);
    QmlSurfaceSettings surface;
    surface.parentWidget = this;
    surface.mainWindow = this;
    surface.state = state;
    surface.source = QUrl(QStringLiteral("qrc:/qml/main.qml"));
    loaded_ = host_.load(surface);
    if (!loaded_) return;
    host_.setupScaling(kBaseWidth, kBaseHeight, gsettings);
    QObject* rootObject = host_.rootObject;
    // These are string-based connections because the signals belong to the QML root object and
    // have no C++ declarations.
    connect(rootObject, SIGNAL(elementClicked(QString)), this, SLOT(clicked(QString)));
    connect(rootObject, SIGNAL(newValue(QString, QString, QVariant)), this,
            SLOT(newValue(QString, QString, QVariant)));
    connect(rootObject, SIGNAL(keyPressed(bool, int, int)), this, SLOT(keyPressed(bool, int, int)));
    connect(rootObject, SIGNAL(changeScaleFactor()), this, SLOT(scaleRequested()));
}

QString PanelHarness::formatValue(const QVariant& value)
{
    const QString json = JsonSerializeToString(value);
    // Falls back to the variant's plain text when serialization yields a null string.
    return json.isNull() ? value.toString() : json;
}

void PanelHarness::report(const QString& line)
{
    // Reports are dropped until onLine is set.
    if (onLine) onLine(line);
}

void PanelHarness::clicked(const QString& element)
{
    report(QStringLiteral("elementClicked ") + element);
}

void PanelHarness::newValue(const QString& element, const QString& name, const QVariant& value)
{
    report(QStringLiteral("newValue %1 %2 %3").arg(element, name, formatValue(value)));
    // Window height requests are carried out as the main window does.
    if (element == QLatin1String("widgets_show") || element == QLatin1String("widgets_hide") ||
        element == QLatin1String("chart_show") || element == QLatin1String("chart_hide"))
        host_.setWindowHeight(value.toInt());
}

void PanelHarness::keyPressed(bool pressed, int key, int modifiers)
{
    report(QStringLiteral("keyPressed %1 %2 %3").arg(pressed ? 1 : 0).arg(key).arg(modifiers));
}

void PanelHarness::scaleRequested()
{
    report(QStringLiteral("changeScaleFactor"));
}

// "tempo value 75" gives element "tempo", name "value" and the JSON number 75. "params info Ready
// emit" sets the emit flag and sends the text "Ready", because "Ready" does not parse as JSON.
bool PanelHarness::handleInputLine(const QString& input)
{
    const QString line = input.trimmed();
    const int first = line.indexOf(' ');
    const int second = first < 0 ? -1 : line.indexOf(' ', first + 1);
    // A line needs at least two spaces, so "tempo value" alone is rejected.
    if (first <= 0 || second < 0) return false;
    const QString element = line.left(first);
    const QString name = line.mid(first + 1, second - first - 1);
    QString text = line.mid(second + 1).trimmed();
    bool emitFlag = false;
    // The suffix needs its leading space, so a value of just "emit" is sent as text and does not
    // set the flag.
    if (text.endsWith(QLatin1String(" emit"))) {
        emitFlag = true;
        text.chop(5);
        text = text.trimmed();
    }
    bool ok = false;
    QVariant value = JsonParse(text, &ok);
    if (!ok || !value.isValid()) value = text;
    host_.sendValue(element, name, value, emitFlag);
    return true;
}

void PanelHarness::resizeEvent(QResizeEvent* event)
{
    const QSize minimum = minimumSize();
    // Enforces the minimum size again before the surface is refitted.
    if (width() < minimum.width() || height() < minimum.height())
        resize(std::max(width(), minimum.width()), std::max(height(), minimum.height()));
    host_.fitToWindow();
    QWidget::resizeEvent(event);
}

void PanelHarness::changeEvent(QEvent* event)
{
    // Window state is passed on only after a successful load, because the host has no panel before
    // then.
    if (loaded_) host_.setMaximizedState(int(windowState()));
    QWidget::changeEvent(event);
}

void PanelHarness::postKey(QKeyEvent* event)
{
    if (!host_.rootObject) return;
    // Posts a queued copy holding only the type, key and modifiers, with empty text. Qt takes
    // ownership of posted events.
    QCoreApplication::postEvent(host_.rootObject,
                                new QKeyEvent(event->type(), event->key(), event->modifiers(), QString(), false, 1));
}

void PanelHarness::keyPressEvent(QKeyEvent* event)
{
    postKey(event);
}

void PanelHarness::keyReleaseEvent(QKeyEvent* event)
{
    postKey(event);
}
