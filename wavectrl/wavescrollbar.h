// The scroll bar each axis makes. Nothing enables it, so it never shows.
#pragma once

#include <QScrollBar>

class CWaveAxis;

class CWaveScrollBar : public QScrollBar {
    Q_OBJECT
public:
    CWaveScrollBar(Qt::Orientation orientation, QWidget* parent, CWaveAxis* axis);
    CWaveAxis* GetAxis() const { return m_axis; }
    bool m_enabled = false;
    bool m_autoHide = true;

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    CWaveAxis* m_axis;
};
