// A window that hosts the control panel the way the main window does (size,
// focus, keys, maximized state, window height requests) and reports every
// signal of the panel as one text line.
#pragma once

#include <QString>
#include <QVariant>
#include <QWidget>
#include <functional>

#include "interactionwithqml.h"

class PanelHarness : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBaseWidth = 1275;
    static constexpr int kBaseHeight = 666;

    explicit PanelHarness(const QString& state = QStringLiteral("LV"));

    InteractionWithQML& host() { return host_; }
    bool loaded() const { return loaded_; }
    QObject* root() const { return host_.rootObject; }
    QObject* param() const { return host_.paramObject; }

    // Every signal of the panel as a line: "elementClicked <element>",
    // "newValue <element> <name> <value as JSON>", "keyPressed <0|1> <key> <modifiers>",
    // "changeScaleFactor".
    std::function<void(const QString&)> onLine;

    // One input line "<element> <name> <value as JSON, else text> [emit]";
    // returns false when the line cannot be read.
    bool handleInputLine(const QString& line);

    static QString formatValue(const QVariant& value);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private slots:
    void clicked(const QString& element);
    void newValue(const QString& element, const QString& name, const QVariant& value);
    void keyPressed(bool pressed, int key, int modifiers);
    void scaleRequested();

private:
    void report(const QString& line);
    void postKey(QKeyEvent* event);

    InteractionWithQML host_;
    bool loaded_ = false;
};
