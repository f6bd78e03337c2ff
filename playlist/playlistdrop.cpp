/*
 * Turns the JSON text the playlist panel sends on a drop into local file paths.
 * DroppedPlaylistPaths parses the text and orders an object's values by their keys. It passes each
 * value to LocalPathOf and keeps only the non-empty paths that come back, in order.
 */
#include "playlistdrop.h"

#include <QUrl>
#include <QVariantList>
#include <QVariantMap>
#include <algorithm>

#include "json.h"

namespace {
QString LocalPathOf(const QVariant& value)
{
    // Numbers, lists, objects and other non-string values give an empty path, so the caller drops
    // them.
    if (value.type() != QVariant::String) return QString();
    const QString text = value.toString();
    const QUrl url(text);
    if (url.isLocalFile()) return url.toLocalFile();
    // A bare absolute path is taken as it is; other schemes name no local file.
    return text.startsWith('/') ? text : QString();
}
}  // namespace

QStringList DroppedPlaylistPaths(const QString& json)
{
    bool ok = false;
    const QVariant parsed = JsonParse(json, &ok);
    if (!ok) return {};
    // Valid JSON that is neither a list nor an object leaves this empty, so it yields no paths.
    QVariantList values;
    if (parsed.type() == QVariant::List) {
        values = parsed.toList();
    } else if (parsed.type() == QVariant::Map) {
        const QVariantMap map = parsed.toMap();
        QStringList keys = map.keys();
        // "10" after "2": numeric keys by their value, any others after them.
        std::stable_sort(keys.begin(), keys.end(), [](const QString& a, const QString& b) {
            bool aNumber = false, bNumber = false;
            const double x = a.toDouble(&aNumber), y = b.toDouble(&bNumber);
            // A numeric key always sorts before a non-numeric one. For example, keys "10", "x" and
            // "2" sort to "2", "10", "x".
            if (aNumber != bNumber) return aNumber;
            return aNumber ? x < y : a < b;
        });
        for (const QString& key : keys) values << map.value(key);
    }
    QStringList paths;
    for (const QVariant& value : values) {
        const QString path = LocalPathOf(value);
        if (!path.isEmpty()) paths << path;
    }
    return paths;
}
