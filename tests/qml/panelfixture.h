// Shared fixture of the control panel tests: a harness window with the real
// panel, every panel signal recorded as a line, and every QML warning
// (missing image, unknown property, binding loop, script error) failing the
// test that caused it.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractListModel>
#include <QQuickItem>
#include <QQuickWidget>
#include <QStringList>
#include <QTest>
#include <memory>

#include "configuration.h"
#include "panelharness.h"

// Readable failure output for texts.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace paneltest {

// Warnings and errors written while a test runs.
QStringList& CapturedWarnings();
void InstallWarningCapture();

QQuickItem* FindItem(QQuickItem* from, const QString& name);
QObject* FindObject(QObject* from, const QString& name);

class PanelTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the harness (state "LV"); enables the panel when asked.
    void start(bool enable = true);

    QQuickItem* item(const QString& name);
    QPoint centerOf(const QString& name);
    void click(const QString& name, Qt::MouseButton button = Qt::LeftButton,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void doubleClick(const QString& name);
    void press(const QString& name);
    void release(const QString& name);
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool press = true);
    void typeInto(const QString& boxName, const QString& text, int commitKey = Qt::Key_Return);

    void send(const QString& element, const QString& name, const QVariant& value, bool emitFlag = false);
    QVariant paramValue(const char* name);
    void setParam(const char* name, const QVariant& value);
    QVariant row(const QString& rowName, const QString& field = QStringLiteral("value"));
    void setRow(const QString& rowName, const QString& field, const QVariant& value);
    QVariant ribbonRow(int key, const QString& field);

    // Lines recorded since the last take(). Chart rectangle reports follow
    // every change of the window's height and are left out unless asked for.
    QStringList take();
    bool keepChartRect = false;
    void settle(int ms = 0);

    std::unique_ptr<PanelHarness> harness;
    QStringList lines;
};

}  // namespace paneltest
