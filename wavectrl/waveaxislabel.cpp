/*
 * Keeps the axis title's text item vertical or horizontal with its axis.
 */
#include "waveaxislabel.h"

void CWaveAxisLabel::SetHorizontal(bool horizontal) {
    m_horizontal = horizontal;
    m_textItem.flags[3] = horizontal ? 0 : 1;
    m_textItem.dirty = true;
}
