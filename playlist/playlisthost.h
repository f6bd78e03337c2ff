// What the playlist handler needs of its window: a parent for its dialogs and
// boxes, the road to the control panel, and the open road for an entry (the
// save question first, then the open dispatcher).
#pragma once

#include <QString>
#include <QVariant>

class QWidget;

class CPlaylistHost {
public:
    virtual ~CPlaylistHost() = default;
    virtual QWidget* playlistWindow() = 0;
    // Sets a value of the control panel (element and name as the panel's bridge takes them).
    virtual void playlistToPanel(const QString& element, const QString& name, const QVariant& value) = 0;
    virtual bool playlistOpenSong(const QString& path) = 0;
};
