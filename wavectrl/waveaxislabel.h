// The title holder of an axis. Its title stays empty and it is never drawn.
#pragma once

#include <QFont>
#include <QRect>
#include <QString>

class CWaveChartOwner;

struct ChartTextItem {
    QString faceName = QStringLiteral("Microsoft Sans Serif");
    int size = 100;  // tenths of a point
    unsigned char flags[4] = {0, 0, 0, 0};  // flags[3]: vertical text
    QFont font;
    bool dirty = true;
    QFont font2;
};

class CWaveAxisLabel {
public:
    CWaveAxisLabel() = default;
    virtual ~CWaveAxisLabel() = default;

    void SetParent(CWaveChartOwner* owner) { m_owner = owner; }
    void SetHorizontal(bool horizontal);
    const ChartTextItem& GetTextItem() const { return m_textItem; }
    QString GetTitle() const { return m_title; }

private:
    CWaveChartOwner* m_owner = nullptr;
    bool m_visible = true;
    QRect m_rect{0, 0, 0, 0};
    unsigned int m_color = 0xFF000000;
    bool m_horizontal = true;
    ChartTextItem m_textItem;
    QString m_title;
};
