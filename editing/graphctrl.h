// The detail editing graph: one channel of the song's peaks against a time
// axis, three marker lanes above it for the play, fade and edit areas, the
// edit area as a highlight and the play position as a white line. It owns the
// areas record and turns the user's area operations into undo commands on the
// window's stack. Mouse input it does not handle itself goes to its owner
// window as chart mouse events (3000-3004), synchronously. GUI thread only.
#pragma once

#include <QImage>
#include <QList>
#include <QWidget>

#include "graphareas.h"
#include "graphaxis.h"
#include "graphseries.h"
#include "wavechartowner.h"

class QUndoStack;
class QUndoCommand;

// What the graph's area commands and its own view moves tell the window.
class GraphAreaListener {
public:
    virtual ~GraphAreaListener() = default;
    // The edit area changed (the main window's highlight follows it).
    virtual void notifyEditAreaChanged() = 0;
    // The preview no longer renders what the areas say.
    virtual void invalidatePreview() = 0;
    // The graph moved its view by itself (an Alt-drag): the scroll bar follows.
    virtual void notifyViewMoved() = 0;
};

class GraphCtrl : public QWidget, public CWaveChartOwner {
    Q_OBJECT
public:
    // Vertical layout of the widget in pixels from its top.
    static constexpr int kEditLane = 17, kFadeLane = 53, kPlayLane = 86, kPlotTop = 137, kBandTop = 117;

    GraphCtrl(QWidget* parent, QWidget* owner);
    ~GraphCtrl() override;

    // Set-up.
    GraphAxis* createAxis(int position);  // 0 left, 1 top (time), 2 right, 3 bottom
    GraphLineSeries* createLineSeries(int offsetSign, bool secondaryHorizontal, bool secondaryVertical);
    GraphAxis* axis(int position) const { return (position >= 0 && position < 4) ? axes[position] : nullptr; }
    GraphAxis* timeAxis() const { return axes[1]; }
    GraphLineSeries* seriesAt(int index) const { return index < series.size() ? series[index] : nullptr; }
    void setUndoStack(QUndoStack* stack) { undoStack = stack; }
    void setAreaListener(GraphAreaListener* listener) { listener_ = listener; }
    GraphAreaListener* areaListener() const { return listener_; }
    void setWaveBackground(unsigned int argb) { waveBackground = argb; }
    void setSongLength(double seconds) { songLength_ = seconds; }
    double songLength() const { return songLength_; }
    // The channel the edit applies to (1 left, 2 right, 3 both): the edit
    // area is drawn as a highlight only over that channel.
    void setHighlightChannel(int channel) { highlightChannel = channel; }
    void setShownChannel(int channel);
    int shownChannel() const { return shownChannel_; }
    void enableRefresh(bool on) { refreshCounter += on ? 1 : -1; }
    void redraw(bool keepEnd = false);
    QRect plotRectangle() const { return plotRect; }
    const QImage& renderedImage() const { return image; }
    int renderCount() const { return renders; }

    // Areas (graph points).
    SGraphAreas* areas() const { return areas_; }
    void setAreaDirect(double start, double end);
    void setEditAreaDirect(double start, double end);
    void addArea();
    void addEditArea();
    void addFadeArea();
    void deleteArea();
    void deleteEditArea();
    void deleteFadeArea();
    // With push one undo entry that sets newValue (nothing when the value and
    // the value at the press are the same); without push the value is written
    // at once. Both redraw.
    void moveAreaStart(double newValue, double oldValue, bool push) { moveEnd(0, newValue, oldValue, push); }
    void moveAreaEnd(double newValue, double oldValue, bool push) { moveEnd(1, newValue, oldValue, push); }
    void moveEditStart(double newValue, double oldValue, bool push) { moveEnd(2, newValue, oldValue, push); }
    void moveEditEnd(double newValue, double oldValue, bool push) { moveEnd(3, newValue, oldValue, push); }
    void moveFadeOut(double newValue, double oldValue, bool push) { moveEnd(4, newValue, oldValue, push); }
    void moveFadeIn(double newValue, double oldValue, bool push) { moveEnd(5, newValue, oldValue, push); }
    bool hitTest(double x, int* code) const;

    // View.
    double playPosition() const { return playPosition_; }
    void followPlayPosition(int followMode, bool refresh);
    void setZoom(double seconds, bool useCentre = false, double centreSeconds = 0);
    double zoomSeconds() const { return zoomSeconds_; }
    void scrollBy(double points);
    void scrollLeft(double percent);
    void scrollRight(double percent);
    void resetAxesRange();
    GraphHitInfo* hitTestZone(int x, int y);
    // The item under the mouse cursor (also sets the cursor shape), or null.
    GraphHoverItem* updateHoverCursor();
    GraphHoverItem* itemAt(int x, int y);

    // Chart owner.
    void RefreshCtrl(bool axisFlag) override;
    void RefreshAutoAxes() override {}
    QRect GetPlotRect() const override { return plotRect; }
    QWidget* GetChartWidget() override { return this; }

public slots:
    void sizeCursorSlot();
    void arrowCursorSlot();
    void setPlayPosition(double seconds, int followMode);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

    virtual void drawChart(bool keepEnd, QPainter* painter, const QRect& r);
    virtual void drawMarkerLanes(QPainter* painter, const QRect& r);
    virtual void drawPlayPosition(QPainter* painter);
    virtual void drawAreas(QPainter* painter);
    virtual void drawPlayAreaMarkers(QPainter* painter, double start, double end);
    virtual void drawEditAreaMarkers(QPainter* painter, double start, double end);
    virtual void drawFadeMarkers(QPainter* painter, double start, double end);

private:
    void applyZoom(bool useCentre, double centrePoints);
    // what: 0 play start, 1 play end, 2 edit start, 3 edit end, 4 fade-out, 5 fade-in.
    void moveEnd(int what, double newValue, double oldValue, bool push);
    void pushCommand(const QString& text, QUndoCommand* command);
    void drawBrackets(QPainter* painter, double start, double end, int lane, QRgb startColour, QRgb endColour);
    void sendToOwner(QMouseEvent* e, int type);
    int pixelOf(double points) const;

    QWidget* owner;
    GraphAreaListener* listener_ = nullptr;
    bool inSetPlayPosition = false;
    int refreshCounter = 1;
    bool refreshPending = false;
    QImage image;
    bool firstPaintDone = false;
    unsigned int waveBackground = 0xffbad2ed;
    QRect plotRect;
    QList<GraphLineSeries*> series;
    GraphAxis* axes[4] = {nullptr, nullptr, nullptr, nullptr};
    QPoint lastDragPoint;
    bool altDragActive = false;
    double songLength_ = 0;
    double playPosition_ = 0;
    double zoomSeconds_ = -1;
    GraphHoverItem hoverItem;
    GraphHoverItem* currentHover = nullptr;
    GraphHitInfo hitInfo;
    SGraphAreas* areas_;
    int highlightChannel = 3;
    int shownChannel_ = 1;
    QUndoStack* undoStack = nullptr;
    int renders = 0;
};
