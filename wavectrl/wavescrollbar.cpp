/*
 * A scroll bar tied to one axis and hidden at creation; it shows while the mouse is over it, and
 * hides when the mouse leaves, only if m_enabled and m_autoHide are both set.
 */
#include "wavescrollbar.h"

CWaveScrollBar::CWaveScrollBar(Qt::Orientation orientation, QWidget* parent, CWaveAxis* axis)
    : QScrollBar(orientation, parent), m_axis(axis) {
    hide();
}

void CWaveScrollBar::enterEvent(QEvent* event) {
    if (m_enabled && m_autoHide) show();
    QScrollBar::enterEvent(event);
}

void CWaveScrollBar::leaveEvent(QEvent* event) {
    if (m_enabled && m_autoHide) hide();
    QScrollBar::leaveEvent(event);
}
