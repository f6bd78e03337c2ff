/*
 * Builds the editing dialog's widgets entirely in code, as three rows in one vertical layout: the
 * preview panel and three position frames with time read-outs, then the area check boxes and scrub
 * buttons around an empty graph layout and scroll bar with zoom, undo and channel buttons, then
 * the status line. Small helpers turn an image family and state letters into style sheets and
 * create fixed-size, non-focusing buttons and styled labels. Each time read-out gets an object
 * name built from area, row and part, which is how timeLabel finds it later through the dialog
 * that setupUi stores, so setupUi must run first.
 */
#include "editingwindowform.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Resource folder that every image url in the style sheets is built from.
const char* const kImages = ":/img/img/EditingWindow/";

// Sized in points, while PixelFont sizes in pixels; the time read-outs are measured with this
// point-sized font.
QFont FormFont(int points)
{
    QFont f(QStringLiteral("Myriad Pro"));
    f.setPointSize(points);
    return f;
}

// The style of an image button: one rule per state. looks: the suffixes for
// normal, hover, pressed and disabled ("" for a state without an image).
QString ButtonStyle(const QString& family, const char* looks, const QString& checked = QString())
{
    // Each looks character names a png suffix for one state, and a space skips that state. For
    // example ButtonStyle("close", "UFF ") yields close-U.png for normal, close-F.png for hover
    // and pressed, and no disabled rule.
    static const char* const states[4] = {"QPushButton", "QPushButton:hover", "QPushButton:pressed",
                                          "QPushButton:disabled"};
    QString css;
    for (int i = 0; i < 4; ++i) {
        if (looks[i] == ' ') continue;
        css += QStringLiteral("%1 { border-image: url(%2%3-%4.png); }\n")
                   .arg(states[i], kImages, family, QString(QChar(looks[i])));
    }
    // The checked image is a whole file name, appended straight to the folder.
    if (!checked.isEmpty()) css += QStringLiteral("QPushButton:checked { border-image: url(%1%2); }\n").arg(kImages, checked);
    return css;
}

QPushButton* ImageButton(QWidget* parent, const char* name, int w, int h, const QString& style)
{
    auto* b = new QPushButton(parent);
    b->setObjectName(name);
    b->setFixedSize(w, h);
    b->setStyleSheet(style);
    // No focus, so clicking a button never takes keyboard focus from the window.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QFont PixelFont(int pixels, bool bold = false)
{
    QFont f(QStringLiteral("Myriad Pro"));
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

QLabel* FrameText(QFrame* frame, const QString& text, const QFont& font, const char* colour)
{
    auto* l = new QLabel(text, frame);
    l->setFont(font);
    // A transparent background and no border let the frame's artwork show behind the text.
    l->setStyleSheet(QStringLiteral("QLabel { background: none; border: none; color: %1; }").arg(colour));
    return l;
}

// A position frame: its artwork and its title.
QFrame* PositionFrame(QWidget* parent, const char* name, const char* image, int width, const char* title)
{
    auto* f = new QFrame(parent);
    f->setObjectName(name);
    // Height is fixed at 134 for every position frame; the width varies, 172 for the preview and
    // 252 for the others.
    f->setFixedSize(width, 134);
    f->setFrameShape(QFrame::StyledPanel);
    f->setFrameShadow(QFrame::Raised);
    // The #name selector limits the background to this frame; a bare QFrame rule would also reach
    // the child labels, since QLabel derives from QFrame.
    f->setStyleSheet(QStringLiteral("QFrame#%1 { background: url(%2%3); }").arg(name, kImages, image));
    QLabel* heading = FrameText(f, title, PixelFont(14, true), "#e0e0e0");
    heading->setObjectName(QStringLiteral("%1_title").arg(name));
    heading->setGeometry(10, 8, width - 20, 20);
    return f;
}

// The row captions, the column heads (hours, minutes, seconds, thousandths)
// and three rows (start, end, total) of time read-outs separated by ":"
// labels, in the colours of their rows. The columns are measured with the
// font the machine really has and kept right of the captions: where that
// font is too wide for the frame, the read-outs take a smaller size.
void TimeRows(QFrame* frame, const QString& area, int* separator)
{
    static const char* const rows[3] = {"Start", "End", "Total"};
    static const char* const captions[3] = {"Start Position", "End Position", "Total Length"};
    static const char* const colours[3] = {"#00ff00", "#ff0000", "#ffff00"};
    static const char* const parts[4] = {"_H", "_M", "_S", "_Milli"};
    static const char* const heads[4] = {"H", "M", "S", "T"};
    static const int ys[3] = {62, 84, 107};
    const int margin = 8, gap = 8;
    const QFont captionFont = PixelFont(12);
    int captionWidth = 0;
    // The widest caption, so the read-out columns can start to its right.
    for (const char* c : captions) captionWidth = std::max(captionWidth, QFontMetrics(captionFont).horizontalAdvance(c));
    // Widths of a two-digit field, the thousandths and a separator, with a pixel either side.
    int points = 12, two = 0, three = 0, colon = 0;
    // Tries sizes from 12 points down to 7, stopping at the first whose row fits: margins,
    // captions, gap, three two-digit fields, the thousandths and three separators. Say captions
    // are 90 px, two 16, three 22, colon 6: 8+90+8+48+22+18+8 = 202, which fits a 252-pixel frame
    // at once.
    for (; points >= 7; --points) {
        const QFontMetrics fm(FormFont(points));
        two = fm.horizontalAdvance(QStringLiteral("00")) + 2;
        three = fm.horizontalAdvance(QStringLiteral("000")) + 2;
        colon = fm.horizontalAdvance(QLatin1Char(':')) + 2;
        if (margin + captionWidth + gap + 3 * two + three + 3 * colon + margin <= frame->width()) break;
    }
    // Columns from the right edge: thousandths, seconds, minutes, hours.
    int xs[4], seps[3];
    // Columns are laid out leftwards from the right margin, each separator just left of the field
    // after it. With width 252, three 22, colon 6 and two 16: thousandths at 222, a separator at
    // 216, seconds at 200, then 194, minutes at 178, 172 and hours at 156.
    xs[3] = frame->width() - margin - three;
    for (int c = 2; c >= 0; --c) {
        seps[c] = xs[c + 1] - colon;
        xs[c] = seps[c] - two;
    }
    for (int c = 0; c < 4; ++c) {
        QLabel* head = FrameText(frame, heads[c], captionFont, "#c0c0c0");
        // Heads sit at y 40 above their columns; the thousandths head is three digits wide.
        head->setGeometry(xs[c], 40, c == 3 ? three : two, 16);
        head->setAlignment(Qt::AlignCenter);
    }
    for (int r = 0; r < 3; ++r) {
        QLabel* caption = FrameText(frame, captions[r], captionFont, "#c0c0c0");
        caption->setGeometry(margin + 2, ys[r], captionWidth + 2, 20);
        caption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        for (int c = 0; c < 4; ++c) {
            QLabel* l = FrameText(frame, c == 3 ? "000" : "00", FormFont(points), colours[r]);
            // Names like lblEditStart_H or lblFadeTotal_Milli, the ones updateTimeLabels asks
            // timeLabel for.
            l->setObjectName(QStringLiteral("lbl%1%2%3").arg(area, rows[r], parts[c]));
            l->setGeometry(xs[c], ys[r], c == 3 ? three : two, 20);
            l->setAlignment(Qt::AlignCenter);
        }
        for (int c = 0; c < 3; ++c) {
            QLabel* l = FrameText(frame, ":", FormFont(points), colours[r]);
            // The counter runs on across frames: setupUi starts it at 11 and each frame takes nine
            // names, so the three frames use label_11 to label_37.
            l->setObjectName(QStringLiteral("label_%1").arg((*separator)++));
            // One pixel higher than the digits beside it.
            l->setGeometry(seps[c], ys[r] - 1, colon, 20);
            l->setAlignment(Qt::AlignCenter);
        }
    }
}

// Grey captions at 12 points unless another size is given.
QLabel* Caption(QWidget* parent, const char* name, int points = 12)
{
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setFont(FormFont(points));
    l->setStyleSheet("QLabel { color: #c0c0c0; }");
    return l;
}

QCheckBox* AreaCheck(QWidget* parent, const char* name)
{
    auto* c = new QCheckBox(parent);
    c->setObjectName(name);
    c->setFont(FormFont(12));
    c->setStyleSheet("QCheckBox { color: #c0c0c0; }");
    // Same no-focus rule as the image buttons.
    c->setFocusPolicy(Qt::NoFocus);
    return c;
}

QHBoxLayout* Centred(QWidget* w)
{
    auto* row = new QHBoxLayout;
    // Stretches on both sides keep the widget centred at its own size.
    row->addStretch();
    row->addWidget(w);
    row->addStretch();
    return row;
}

// A pair of buttons above a centred caption.
QVBoxLayout* ButtonPair(QPushButton* a, QPushButton* b, QLabel* caption)
{
    auto* col = new QVBoxLayout;
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(a);
    row->addWidget(b);
    row->addStretch();
    col->addLayout(row);
    caption->setAlignment(Qt::AlignCenter);
    col->addWidget(caption);
    return col;
}

}  // namespace

void Ui_EditingWindow::setupUi(QDialog* w)
{
    // Kept for timeLabel, which searches this dialog's children.
    owner = w;
    if (w->objectName().isEmpty()) w->setObjectName("EditingWindow");
    w->resize(988, 670);
    // The minimum equals the starting size, so the dialog can grow but not shrink.
    w->setMinimumSize(988, 670);
    // One rewind and one forward style serve every decrement and increment button.
    const QString rewind = ButtonStyle("fastrewind", "UFDX");
    const QString forward = ButtonStyle("fastforward", "UFDX");

    verticalLayout_9 = new QVBoxLayout(w);
    verticalLayout_9->setSpacing(10);
    verticalLayout_9->setContentsMargins(0, 0, 0, 3);

    // Row 1: the preview panel and the three position frames.
    auto* top = new QHBoxLayout;
    top->setSpacing(0);
    top->setContentsMargins(20, 20, 20, 0);
    frame = PositionFrame(w, "frame", "preview_frame_bg.png", 172, "PREVIEW");
    btnPrev = ImageButton(frame, "btnPrev", 40, 40, rewind);
    btnPrev->move(10, 45);
    // Play images cover the unchecked states; the Pause rules are rewritten so QPushButton:hover
    // becomes QPushButton:checked:hover and so on, so a checked button shows the pause artwork in
    // each state.
    btnPlay = ImageButton(frame, "btnPlay", 50, 50,
                          ButtonStyle("play", "UFDX") + ButtonStyle("Pause", "UFDX").replace("QPushButton", "QPushButton:checked"));
    btnPlay->setCheckable(true);
    btnPlay->move(60, 40);
    btnNext = ImageButton(frame, "btnNext", 40, 40, forward);
    btnNext->move(120, 45);
    btnJumpPrev = ImageButton(frame, "btnJumpPrev", 30, 30, rewind);
    btnJumpPrev->move(10, 97);
    label = new QLabel(frame);
    label->setObjectName("label");
    label->setGeometry(50, 97, 71, 30);
    label->setFont(FormFont(11));
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet("QLabel { background: #ffffff; border: 2px solid #c0c0c0; border-radius: 5px; color: #808080; }");
    btnJumpNext = ImageButton(frame, "btnJumpNext", 30, 30, forward);
    btnJumpNext->move(130, 97);
    frame_2 = PositionFrame(w, "frame_2", "editing_position_bg.png", 252, "EDITING POSITION");
    frame_3 = PositionFrame(w, "frame_3", "playback_position_bg.png", 252, "PLAYBACK POSITION");
    frame_4 = PositionFrame(w, "frame_4", "fading_position_bg.png", 252, "FADING POSITION");
    int separator = 11;
    TimeRows(frame_2, "Edit", &separator);
    TimeRows(frame_3, "Play", &separator);
    TimeRows(frame_4, "Fade", &separator);
    // Frames are laid side by side in this order, left to right.
    for (QFrame* f : {frame, frame_2, frame_3, frame_4}) top->addWidget(f);
    verticalLayout_9->addLayout(top);

    // Row 2: check boxes and scrub buttons, the graph, the right-hand buttons.
    auto* middle = new QHBoxLayout;
    middle->setSpacing(0);
    middle->setContentsMargins(20, 0, 20, 0);
    auto* left = new QVBoxLayout;
    auto* grid = new QGridLayout;
    grid->setSpacing(5);
    grid->setContentsMargins(0, 5, 0, 5);
    chkStartEdit = AreaCheck(w, "chkStartEdit");
    chkFadeOut = AreaCheck(w, "chkFadeOut");
    chkStartPoint = AreaCheck(w, "chkStartPoint");
    btnStartEditDec = ImageButton(w, "btnStartEditDec", 30, 30, rewind);
    btnStartEditInc = ImageButton(w, "btnStartEditInc", 30, 30, forward);
    btnFadeOutDec = ImageButton(w, "btnFadeOutDec", 30, 30, rewind);
    btnFadeOutInc = ImageButton(w, "btnFadeOutInc", 30, 30, forward);
    btnStartPointDec = ImageButton(w, "btnStartPointDec", 30, 30, rewind);
    btnStartPointInc = ImageButton(w, "btnStartPointInc", 30, 30, forward);
    // Each left-hand row is check box, a fixed 5-pixel spacer, then decrement and increment
    // buttons; rows are edit start, fade out and start point.
    QWidget* leftRows[3][3] = {{chkStartEdit, btnStartEditDec, btnStartEditInc},
                               {chkFadeOut, btnFadeOutDec, btnFadeOutInc},
                               {chkStartPoint, btnStartPointDec, btnStartPointInc}};
    for (int r = 0; r < 3; ++r) {
        grid->addWidget(leftRows[r][0], r, 0);
        grid->addItem(new QSpacerItem(5, 20, QSizePolicy::Fixed, QSizePolicy::Minimum), r, 1);
        grid->addWidget(leftRows[r][1], r, 2);
        grid->addWidget(leftRows[r][2], r, 3);
    }
    left->addLayout(grid);
    // The trailing space in looks leaves these without a disabled image.
    btnSelectEdit = ImageButton(w, "btnSelectEdit", 95, 35, ButtonStyle("select_edits", "UFF "));
    btnApplyEdit = ImageButton(w, "btnApplyEdit", 95, 35, ButtonStyle("apply_edits", "UFF "));
    btnClose = ImageButton(w, "btnClose", 95, 35, ButtonStyle("close", "UFF "));
    for (QPushButton* b : {btnSelectEdit, btnApplyEdit, btnClose}) left->addLayout(Centred(b));
    left->addStretch();
    middle->addLayout(left);

    auto* centre = new QVBoxLayout;
    graphLayout = new QVBoxLayout;
    graphLayout->setSpacing(0);
    // Stretch factor 1 gives the graph all spare height above the scroll bar.
    centre->addLayout(graphLayout, 1);
    scrollBar = new QScrollBar(Qt::Horizontal, w);
    scrollBar->setObjectName("scrollBar");
    // The 20-pixel side margins make room for the 16-pixel arrow buttons, which subcontrol-origin
    // places in the margin.
    scrollBar->setStyleSheet(QStringLiteral(
        "QScrollBar:horizontal { background: #373738; height: 15px; margin: 0px 20px 0px 20px; }\n"
        "QScrollBar::handle:horizontal { background: grey; min-width: 20px; margin: 2px; }\n"
        "QScrollBar::add-line:horizontal { background: #808080; width: 16px; subcontrol-position: right; "
        "subcontrol-origin: margin; image: url(%1scroll_right_arrow.png); }\n"
        "QScrollBar::sub-line:horizontal { background: #808080; width: 16px; subcontrol-position: left; "
        "subcontrol-origin: margin; image: url(%1scroll_left_arrow.png); }\n"
        "QScrollBar::add-page:horizontal, QScrollBar::sub-page:horizontal { background: none; }").arg(kImages));
    centre->addWidget(scrollBar);
    middle->addLayout(centre, 1);

    auto* right = new QVBoxLayout;
    auto* grid2 = new QGridLayout;
    grid2->setSpacing(5);
    grid2->setContentsMargins(0, 5, 0, 5);
    btnEndEditDec = ImageButton(w, "btnEndEditDec", 30, 30, rewind);
    btnEndEditInc = ImageButton(w, "btnEndEditInc", 30, 30, forward);
    btnFadeInDec = ImageButton(w, "btnFadeInDec", 30, 30, rewind);
    btnFadeInInc = ImageButton(w, "btnFadeInInc", 30, 30, forward);
    btnEndPointDec = ImageButton(w, "btnEndPointDec", 30, 30, rewind);
    btnEndPointInc = ImageButton(w, "btnEndPointInc", 30, 30, forward);
    label_2 = Caption(w, "label_2");
    label_3 = Caption(w, "label_3");
    label_4 = Caption(w, "label_4");
    // Mirrors the left grid: buttons first, then the spacer, then the caption naming the matching
    // end.
    QWidget* rightRows[3][3] = {{btnEndEditDec, btnEndEditInc, label_2},
                                {btnFadeInDec, btnFadeInInc, label_3},
                                {btnEndPointDec, btnEndPointInc, label_4}};
    for (int r = 0; r < 3; ++r) {
        grid2->addWidget(rightRows[r][0], r, 0);
        grid2->addWidget(rightRows[r][1], r, 1);
        grid2->addItem(new QSpacerItem(5, 20, QSizePolicy::Fixed, QSizePolicy::Minimum), r, 2);
        grid2->addWidget(rightRows[r][2], r, 3);
    }
    right->addLayout(grid2);
    const QString zoomOut = ButtonStyle("zoom_out", "UFF "), zoomIn = ButtonStyle("zoom_in", "UFF ");
    btnZoomOut = ImageButton(w, "btnZoomOut", 30, 30, zoomOut);
    btnZoomIn = ImageButton(w, "btnZoomIn", 30, 30, zoomIn);
    btnUndo = ImageButton(w, "btnUndo", 30, 30, ButtonStyle("Undo", "UFFX"));
    btnRedo = ImageButton(w, "btnRedo", 30, 30, ButtonStyle("redo", "UFFX"));
    // UDDX uses the pressed image for hover too; the checked image marks the chosen channel.
    btnLeft = ImageButton(w, "btnLeft", 30, 30, ButtonStyle("Left", "UDDX", "Left_Checked.png"));
    btnRight = ImageButton(w, "btnRight", 30, 30, ButtonStyle("Right", "UDDX", "Right_Checked.png"));
    btnLeft->setCheckable(true);
    // The left channel starts selected; the group added below keeps the two buttons exclusive, as
    // QButtonGroup is exclusive by default.
    btnLeft->setChecked(true);
    btnRight->setCheckable(true);
    leftRightButtonGroup = new QButtonGroup(w);
    leftRightButtonGroup->setObjectName("leftRightButtonGroup");
    leftRightButtonGroup->addButton(btnLeft);
    leftRightButtonGroup->addButton(btnRight);
    label_5 = Caption(w, "label_5");
    label_6 = Caption(w, "label_6");
    label_7 = Caption(w, "label_7");
    right->addLayout(ButtonPair(btnZoomOut, btnZoomIn, label_5));
    right->addLayout(ButtonPair(btnUndo, btnRedo, label_6));
    right->addLayout(ButtonPair(btnLeft, btnRight, label_7));
    right->addStretch();
    middle->addLayout(right);
    // Stretch factor 1 gives the middle row the dialog's spare height.
    verticalLayout_9->addLayout(middle, 1);

    // Row 3: the status line.
    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(5, 0, 5, 0);
    lblStatusBar = new QLabel(w);
    lblStatusBar->setObjectName("lblStatusBar");
    lblStatusBar->setStyleSheet("QLabel { background: none; color: #e0e0e0; }");
    bottom->addWidget(lblStatusBar);
    verticalLayout_9->addLayout(bottom);

    // Texts are set last, once every widget they reach exists.
    retranslateUi(w);
}

void Ui_EditingWindow::retranslateUi(QDialog* w)
{
    w->setWindowTitle("Dialog");
    label->setText("Jump to");
    chkStartEdit->setText("Start Edit");
    chkFadeOut->setText("Fade Out");
    chkStartPoint->setText("Start Point");
    label_2->setText("End Edit");
    label_3->setText("Fade In");
    label_4->setText("End Point");
    label_5->setText("Zoom");
    label_6->setText("Undo/Redo");
    label_7->setText("Left/Right");
}

QLabel* Ui_EditingWindow::timeLabel(const QString& name) const
{
    // findChild searches recursively by default, so labels inside the position frames are found;
    // before setupUi there is no owner and the result is null.
    return owner ? owner->findChild<QLabel*>(name) : nullptr;
}
