// Finding an item of a Qt Quick scene by its objectName, through the visual
// tree (delegates of a Repeater are not QObject children of their parent).
#pragma once

#include <QQuickItem>
#include <QString>

namespace lvtest {

inline QQuickItem* FindQuickItem(QQuickItem* from, const QString& name)
{
    if (!from) return nullptr;
    if (from->objectName() == name) return from;
    for (QQuickItem* child : from->childItems())
        if (QQuickItem* found = FindQuickItem(child, name)) return found;
    return nullptr;
}

}  // namespace lvtest
