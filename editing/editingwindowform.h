// The widgets of the detail editing window: the preview panel, the three
// position frames with their time displays, the area check boxes and scrub
// buttons beside the graph, zoom, undo/redo and channel buttons, the scroll
// bar and the status line. The graph itself is inserted by the window.
#pragma once

#include <QString>

class QButtonGroup;
class QCheckBox;
class QDialog;
class QFrame;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollBar;
class QVBoxLayout;

class Ui_EditingWindow {
public:
    void setupUi(QDialog* window);
    void retranslateUi(QDialog* window);
    // A time display label by its object name (e.g. "lblPlayStart_H").
    QLabel* timeLabel(const QString& name) const;

    QVBoxLayout* verticalLayout_9 = nullptr;
    QFrame *frame = nullptr, *frame_2 = nullptr, *frame_3 = nullptr, *frame_4 = nullptr;
    QPushButton *btnPrev = nullptr, *btnPlay = nullptr, *btnNext = nullptr;
    QPushButton *btnJumpPrev = nullptr, *btnJumpNext = nullptr;
    QLabel* label = nullptr;
    QCheckBox *chkStartEdit = nullptr, *chkFadeOut = nullptr, *chkStartPoint = nullptr;
    QPushButton *btnStartEditDec = nullptr, *btnStartEditInc = nullptr;
    QPushButton *btnFadeOutDec = nullptr, *btnFadeOutInc = nullptr;
    QPushButton *btnStartPointDec = nullptr, *btnStartPointInc = nullptr;
    QPushButton *btnEndEditDec = nullptr, *btnEndEditInc = nullptr;
    QPushButton *btnFadeInDec = nullptr, *btnFadeInInc = nullptr;
    QPushButton *btnEndPointDec = nullptr, *btnEndPointInc = nullptr;
    QLabel *label_2 = nullptr, *label_3 = nullptr, *label_4 = nullptr;
    QPushButton *btnSelectEdit = nullptr, *btnApplyEdit = nullptr, *btnClose = nullptr;
    QVBoxLayout* graphLayout = nullptr;
    QScrollBar* scrollBar = nullptr;
    QPushButton *btnZoomOut = nullptr, *btnZoomIn = nullptr;
    QPushButton *btnUndo = nullptr, *btnRedo = nullptr;
    QPushButton *btnLeft = nullptr, *btnRight = nullptr;
    QButtonGroup* leftRightButtonGroup = nullptr;
    QLabel *label_5 = nullptr, *label_6 = nullptr, *label_7 = nullptr;
    QLabel* lblStatusBar = nullptr;

private:
    QDialog* owner = nullptr;
};
