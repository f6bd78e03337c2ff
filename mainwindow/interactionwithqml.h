// Host widget of one QML surface: the control panel of the main window
// (state "LV") or the equaliser panel (state "EQ"). It loads the surface,
// hands values from the program to it, sizes the surface and its window and
// owns the interface scale factor with its setting.
#pragma once

#include <QRect>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QWidget>
#include <functional>

class QAbstractButton;
class QComboBox;
class QQuickWidget;
class QSettings;
class QVBoxLayout;

struct QmlSurfaceSettings {
    QWidget* parentWidget = nullptr;  // receives the quick widget and its layout
    QWidget* mainWindow = nullptr;    // top-level window sized and moved by the host
    QString state;                    // "LV" or "EQ"
    QUrl source;                      // e.g. qrc:/qml/main.qml
};

// What the host needs to know of the screen. Tests replace the provider to
// simulate other desktops.
struct QmlScreenInfo {
    QRect geometry;         // whole primary screen
    QRect available;        // available desktop area
    double logicalDpiX = 96.0;
};

// Makes the panel's resources (QML files, artwork, fonts) available; safe to call often.
void LvInitPanelResources();

class InteractionWithQML : public QWidget {
    Q_OBJECT
public:
    InteractionWithQML();
    ~InteractionWithQML() override;

    // Loads the surface. Returns false (after a message and a log line) when
    // the QML could not be loaded; the host then leaves the surface alone.
    bool load(const QmlSurfaceSettings& settings);
    bool isLoaded() const { return rootObject != nullptr; }

    void sendValue(const QString& element, const QString& name, const QVariant& value, bool emitFlag);
    void setupScaling(int width, int height, QSettings* settingsObject);
    void fitToWindow();
    void restoreFocus();
    // Gives the panel's scene the keyboard focus when it has lost it (after a
    // popup menu closed), so that the next key reaches the panel.
    void ensureKeyFocus();
    void setMaximizedState(int windowState);
    void setWindowHeight(int height);
    void resizeWindow(int width, int height, bool clamp);
    void centerWindow();
    void connectScaleFactorButton(QComboBox* combo, QAbstractButton* button, double step);
    void updateFontSize();
    // `chosen`: the user picked the scale, and it is the one stored (a scale
    // clamped to a smaller screen is applied, not stored).
    void applyScaleFactor(double scale, bool force, bool chosen = true);
    void setScaleFactor(double scale, bool force, bool chosen = true);
    void initScaleFactor(int width, int height);
    void readScaleFactorSetting();
    void writeScaleFactorSetting();

    QQuickWidget* surface() const { return quickWidget; }

    // Screen information used for scaling, fonts and window geometry.
    static QmlScreenInfo screenInfo();
    static void setScreenInfoProvider(std::function<QmlScreenInfo()> provider);

    QObject* rootObject = nullptr;
    QObject* paramObject = nullptr;
    double scaleFactor = 1.0;
    QWidget* parentWidget = nullptr;
    QWidget* mainWindow = nullptr;
    QString state;
    QUrl source;
    QQuickWidget* quickWidget = nullptr;
    QVBoxLayout* layout = nullptr;
    QComboBox* scaleCombo = nullptr;
    QStringList modelFieldNames{"value", "def", "max", "min"};
    int baseWidth = -1;
    int baseHeight = -1;
    double maxScale = 9.0;
    double minScale = 0.75;
    bool maximized = false;
    QSettings* settings = nullptr;

signals:
    void signalToQML(QString element, QString name, QVariant value, bool emitFlag);
    void signalToQML(QString element, QString name, QVariant value);

public slots:
    void scaleFactorResizeWindow();
    void scaleFactorResizeClick(bool checked);

private:
    void setParam(const QString& name, const QVariant& value);
    bool scaleInRange(double scale) const;
};
