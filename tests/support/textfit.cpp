/*
 * Checks whether visible text fits the space it is given, in a widget window and in a Qt Quick
 * scene, and returns one readable line for each text that does not fit. WidgetTextProblems walks
 * the window's visible widgets and skips those inside scrolling views. It passes each label,
 * button, group box, tab bar, line edit or combo box to its own check, and tests that the widget
 * lies inside its parents only when that check found nothing. QuickTextProblems gathers shown
 * texts and framed rectangles or images with Collect, and works out what the clipping ancestors
 * leave visible of each text. It then reports at most one finding per text: truncation,
 * overflowing width, a cut, leaving the window, crossing a frame line, or overlapping a later
 * text. WindowTextProblems joins the two and prefixes each quick finding with the path of its
 * QQuickWidget.
 */
#include "textfit.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QQuickItem>
#include <QQuickWidget>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTextDocument>
#include <QToolButton>
#include <algorithm>
#include <cmath>

namespace lvtest {

namespace {

// Class name, with the object name in brackets when one is set, e.g. "QPushButton(ok)".
QString Name(const QObject* o)
{
    QString name = QString::fromLatin1(o->metaObject()->className());
    if (!o->objectName().isEmpty()) name += "(" + o->objectName() + ")";
    return name;
}

QString WidgetPath(const QWidget* w)
{
    QStringList parts;
    // Walks up to and including the nearest window, and prepends each step so the path reads from
    // the top, e.g. "QDialog/QGroupBox/QLabel(title)".
    for (const QWidget* p = w; p; p = p->isWindow() ? nullptr : p->parentWidget()) parts.prepend(Name(p));
    return parts.join('/');
}

QString Problem(const QString& where, const QString& text, const QString& what)
{
    // Every report has this shape: where "text": what it needs and has.
    return QStringLiteral("%1 \"%2\": %3").arg(where, text, what);
}

// A button's or a tab's text as drawn: the mnemonic marks go, "&&" stays one "&".
QString Shown(QString text)
{
    // The 0x1 placeholder shields escaped pairs from the removal of single marks, e.g. "Save &&
    // &Quit" becomes "Save \x1 &Quit", then "Save \x1 Quit", then "Save & Quit".
    text.replace(QLatin1String("&&"), QString(QChar(0x1)));
    text.remove('&');
    text.replace(QChar(0x1), '&');
    return text;
}

int Advance(const QFontMetrics& fm, const QString& text)
{
    int widest = 0;
    // Multi-line text is as wide as its widest line; empty text gives 0.
    for (const QString& line : text.split('\n')) widest = std::max(widest, fm.horizontalAdvance(line));
    return widest;
}

// Widgets whose contents scroll or size themselves: not measured.
bool InScrollingContent(const QWidget* w, const QWidget* window)
{
    // The walk stops at the window. Under an item view everything is excluded, but under a scroll
    // area only what lies in its viewport is, so scroll bars and corner widgets are still
    // measured.
    for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget()) {
        if (qobject_cast<const QAbstractItemView*>(p)) return true;
        if (const auto* area = qobject_cast<const QAbstractScrollArea*>(p); area && area->viewport()->isAncestorOf(w))
            return true;
    }
    return false;
}

void CheckLabel(const QLabel* label, QStringList* out)
{
    // A label showing an image or a movie has no text to measure.
    if (!label->pixmap(Qt::ReturnByValue).isNull() || label->movie()) return;
    const QString text = label->text();
    if (text.trimmed().isEmpty()) return;
    const int m = label->margin();
    // The label's own margin is taken off on every side of the contents rectangle, which already
    // excludes the frame and contents margins.
    const QRect room = label->contentsRect().adjusted(m, m, -m, -m);
    const QFontMetrics fm(label->font());
    // AutoText counts as rich when Qt::mightBeRichText guesses so, the same guess QLabel makes for
    // that format.
    const bool rich = label->textFormat() == Qt::RichText ||
                      (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
    if (rich) {
        QTextDocument doc;
        doc.setDefaultFont(label->font());
        // Zero document margin, so only the text itself is compared with the room.
        doc.setDocumentMargin(0);
        doc.setHtml(text);
        // With word wrap the document breaks lines at the room's width, so its height counts the
        // wrapped lines. idealWidth then exceeds the room only when an unbreakable run is wider
        // than a line.
        if (label->wordWrap()) doc.setTextWidth(room.width());
        const QSizeF need(doc.idealWidth(), doc.size().height());
        // Half a pixel of slack absorbs fractional document sizes, e.g. needing 100.4 against a
        // room of 100 passes, while 100.6 is reported as needing 101.
        if (need.width() > room.width() + 0.5 || need.height() > room.height() + 0.5)
            *out << Problem(WidgetPath(label), doc.toPlainText(),
                            QStringLiteral("needs %1x%2, has %3x%4")
                                .arg(std::ceil(need.width())).arg(std::ceil(need.height()))
                                .arg(room.width()).arg(room.height()));
        return;
    }
    // Only a label with a buddy treats "&" as a mnemonic mark, so only then are the marks
    // stripped.
    const QString shown = label->buddy() ? Shown(text) : text;
    if (label->wordWrap()) {
        // Every word on its line, and the lines the label lays out in its height.
        const QRect need = fm.boundingRect(QRect(0, 0, room.width(), 1 << 20),
                                           int(label->alignment()) | Qt::TextWordWrap, shown);
        // heightForWidth is the height the label's own layout needs at its present width, so it is
        // compared with the label's whole height rather than the room.
        const int height = label->heightForWidth(label->width());
        if (need.width() > room.width() || height > label->height())
            *out << Problem(WidgetPath(label), shown,
                            QStringLiteral("wrapped needs %1x%2, has %3x%4")
                                .arg(need.width()).arg(height).arg(room.width()).arg(label->height()));
        return;
    }
    const int width = Advance(fm, shown);
    const int lines = shown.count('\n') + 1;
    // The ink of the text, not the font's line box, must fit in height.
    const int height = lines == 1 ? fm.tightBoundingRect(shown).height() : lines * fm.lineSpacing() - fm.leading();
    if (width > room.width() || height > room.height())
        *out << Problem(WidgetPath(label), shown,
                        QStringLiteral("needs %1x%2, has %3x%4").arg(width).arg(height).arg(room.width()).arg(
                            room.height()));
}

void CheckButton(QAbstractButton* button, QStringList* out)
{
    // The text is measured without its marks, while the style option below gets the raw text as
    // the widget holds it.
    const QString text = Shown(button->text());
    if (text.trimmed().isEmpty()) return;
    QStyleOptionButton opt;
    opt.initFrom(button);
    opt.text = button->text();
    opt.icon = button->icon();
    opt.iconSize = button->iconSize();
    QStyle::SubElement element = QStyle::SE_PushButtonContents;
    // Check boxes and radio buttons get the contents rectangle beside their indicator. Every other
    // button uses the push-button contents rectangle, and a flat push button also sets Flat so the
    // style can size its room accordingly.
    if (qobject_cast<QCheckBox*>(button)) element = QStyle::SE_CheckBoxContents;
    else if (qobject_cast<QRadioButton*>(button)) element = QStyle::SE_RadioButtonContents;
    else if (auto* push = qobject_cast<QPushButton*>(button); push && push->isFlat())
        opt.features |= QStyleOptionButton::Flat;
    const QRect room = button->style()->subElementRect(element, &opt, button);
    const QFontMetrics fm(button->font());
    int need = Advance(fm, text);
    // An icon adds its width plus a 4-pixel gap, e.g. 60 pixels of text with a 16-pixel icon need
    // 80.
    if (!button->icon().isNull()) need += button->iconSize().width() + 4;
    if (need > room.width())
        *out << Problem(WidgetPath(button), text, QStringLiteral("needs %1, has %2").arg(need).arg(room.width()));
}

void CheckGroupBox(const QGroupBox* box, QStringList* out)
{
    const QString title = Shown(box->title());
    if (title.trimmed().isEmpty()) return;
    const QFontMetrics fm(box->font());
    // The title is measured with one space on each side. A checkable box adds the indicator width
    // plus 6, and the sum is compared with the whole box width.
    int need = fm.horizontalAdvance(title) + 2 * fm.horizontalAdvance(' ');
    if (box->isCheckable()) need += box->style()->pixelMetric(QStyle::PM_IndicatorWidth) + 6;
    if (need > box->width())
        *out << Problem(WidgetPath(box), title, QStringLiteral("title needs %1, has %2").arg(need).arg(box->width()));
}

void CheckTabs(const QTabBar* bar, QStringList* out)
{
    const QFontMetrics fm(bar->font());
    // The style's horizontal padding per tab is added to each tab's text width.
    const int space = bar->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, bar);
    for (int i = 0; i < bar->count(); ++i) {
        const QString text = Shown(bar->tabText(i));
        const int need = fm.horizontalAdvance(text) + space + (bar->tabIcon(i).isNull() ? 0 : bar->iconSize().width() + 4);
        const QRect tab = bar->tabRect(i);
        // A tab also fails when its rectangle reaches outside the bar, as happens when the tabs do
        // not all fit; the report still shows the tab's own width.
        if (need > tab.width() || !bar->rect().contains(tab))
            *out << Problem(WidgetPath(bar), text, QStringLiteral("tab needs %1, has %2").arg(need).arg(tab.width()));
    }
}

// Read-outs: line edits a person reads rather than types into, and the
// number fields of spin boxes.
void CheckLineEdit(const QLineEdit* edit, QStringList* out)
{
    // Editable line edits are skipped. Read-only or disabled edits, and the edit field inside a
    // spin box, count as read-outs.
    const bool readout = edit->isReadOnly() || !edit->isEnabled() ||
                         qobject_cast<const QAbstractSpinBox*>(edit->parentWidget());
    const QString text = edit->displayText();
    if (!readout || text.isEmpty()) return;
    QStyleOptionFrame opt;
    opt.initFrom(edit);
    opt.rect = edit->rect();
    // The frame width follows hasFrame, so the style's contents rectangle matches a framed or
    // frameless edit.
    opt.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, edit) : 0;
    QRect room = edit->style()->subElementRect(QStyle::SE_LineEditContents, &opt, edit);
    const QMargins margins = edit->textMargins();
    // The text margins come off, plus 2 pixels on each side horizontally.
    room = room.adjusted(margins.left() + 2, margins.top(), -margins.right() - 2, -margins.bottom());
    const int need = QFontMetrics(edit->font()).horizontalAdvance(text);
    if (need > room.width())
        *out << Problem(WidgetPath(edit), text, QStringLiteral("needs %1, has %2").arg(need).arg(room.width()));
}

void CheckCombo(const QComboBox* combo, QStringList* out)
{
    QStyleOptionComboBox opt;
    opt.initFrom(combo);
    opt.editable = combo->isEditable();
    opt.frame = combo->hasFrame();
    opt.subControls = QStyle::SC_All;
    // Every entry is measured against the edit field, the room it gets when chosen, not only the
    // current entry.
    const QRect room = combo->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, combo);
    const QFontMetrics fm(combo->font());
    for (int i = 0; i < combo->count(); ++i) {
        const QString text = combo->itemText(i);
        int need = fm.horizontalAdvance(text);
        if (!combo->itemIcon(i).isNull()) need += combo->iconSize().width() + 4;
        if (need > room.width())
            *out << Problem(WidgetPath(combo), text, QStringLiteral("entry needs %1, has %2").arg(need).arg(room.width()));
    }
}

// A measured widget must also lie inside every widget above it in the window:
// what reaches past a parent is cut there.
void CheckInsideParents(QWidget* w, QWidget* window, QStringList* out)
{
    // The rectangle is moved into each parent's coordinates in turn, e.g. a 50-wide child at x=60
    // spans 60 to 110 and reaches past a 100-wide parent.
    QRect rect = w->rect();
    // The walk stops at the window, so the window's own placement is never tested.
    for (QWidget* p = w; p != window && p->parentWidget(); p = p->parentWidget()) {
        rect.translate(p->pos());
        const QRect parent = p->parentWidget()->rect();
        if (!parent.contains(rect)) {
            *out << Problem(WidgetPath(w), w->property("text").toString(),
                            QStringLiteral("reaches past %1").arg(Name(p->parentWidget())));
            // Only the first parent reached past is reported.
            return;
        }
    }
}

// ---------------------------------------------------------------- quick scenes

QString ItemPath(const QQuickItem* item)
{
    QStringList parts;
    // Unnamed ancestors are skipped and the item itself is always kept. At most four names are
    // kept, so the path may not reach the root.
    for (const QQuickItem* i = item; i; i = i->parentItem()) {
        if (!i->objectName().isEmpty() || i == item) parts.prepend(Name(i));
        if (parts.size() >= 4) break;
    }
    return parts.join('/');
}

bool Shown(const QQuickItem* item)
{
    // Any hidden ancestor, or one with opacity at or below 0.01, hides the item; a zero-sized item
    // counts as not shown.
    for (const QQuickItem* i = item; i; i = i->parentItem())
        if (!i->isVisible() || i->opacity() <= 0.01) return false;
    return item->width() > 0 && item->height() > 0;
}

QRectF SceneRect(const QQuickItem* item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

struct QuickText {
    const QQuickItem* item;
    QString text;
    QRectF ink;  // scene rectangle the laid-out text covers
};

// The part of the item the laid-out text covers, placed by its alignment.
QRectF InkRect(const QQuickItem* item)
{
    // Properties are read by name, so an item without them gives an empty rectangle at its corner.
    const qreal w = item->property("contentWidth").toReal(), h = item->property("contentHeight").toReal();
    const int hAlign = item->property("horizontalAlignment").toInt();
    const int vAlign = item->property("verticalAlignment").toInt();
    qreal x = 0, y = 0;
    // Centering wins over right alignment, and left alignment keeps 0, e.g. a 200-wide item with
    // 120 of centered content puts the ink at x=40.
    if (hAlign & Qt::AlignHCenter) x = (item->width() - w) / 2;
    else if (hAlign & Qt::AlignRight) x = item->width() - w;
    if (vAlign & Qt::AlignVCenter) y = (item->height() - h) / 2;
    else if (vAlign & Qt::AlignBottom) y = item->height() - h;
    return item->mapRectToScene(QRectF(x, y, w, h));
}

QString Rect(const QRectF& r)
{
    // Whole pixels only, e.g. "(10,20 100x16)".
    return QStringLiteral("(%1,%2 %3x%4)").arg(r.x(), 0, 'f', 0).arg(r.y(), 0, 'f', 0).arg(r.width(), 0, 'f', 0).arg(
        r.height(), 0, 'f', 0);
}

bool Inside(const QRectF& inner, const QRectF& outer, qreal slack = 1.0)
{
    // The outer rectangle grows by the slack on every side before the containment test.
    return outer.adjusted(-slack, -slack, slack, slack).contains(inner);
}

// Rectangles that draw a frame line (and artwork images, whose edge is one):
// their border crosses nothing written.
struct Frame {
    const QQuickItem* item;
    // inner is outer shrunk on every side by the border width, or by 1 pixel for an image.
    QRectF outer, inner;
    qreal radius = 0;
};

// Whether the rectangle `r` stays inside the frame, rounded corners included.
bool InsideFrame(const QRectF& r, const Frame& f)
{
    // A radius of 2 or less is treated as square corners.
    if (!Inside(r, f.inner, 0.5)) return false;
    if (f.radius <= 2) return true;
    // inset is the border width, so the usable corner arc has radius rad − inset.
    const qreal rad = f.radius, inset = f.outer.width() > 0 ? (f.inner.left() - f.outer.left()) : 0;
    const QPointF corners[4][2] = {
        {r.topLeft(), QPointF(f.outer.left() + rad, f.outer.top() + rad)},
        {r.topRight(), QPointF(f.outer.right() - rad, f.outer.top() + rad)},
        {r.bottomLeft(), QPointF(f.outer.left() + rad, f.outer.bottom() - rad)},
        {r.bottomRight(), QPointF(f.outer.right() - rad, f.outer.bottom() - rad)},
    };
    for (const auto& c : corners) {
        const QPointF d = c[0] - c[1];
        // A corner point is tested only when it lies past the arc center toward that corner. There
        // its distance from the arc center may be at most rad − inset + 0.5, e.g. with radius 10
        // and border 2, a distance of 9 fails.
        const bool inCornerSquare = (d.x() < 0) == (c[1].x() < f.outer.center().x()) &&
                                    (d.y() < 0) == (c[1].y() < f.outer.center().y());
        if (inCornerSquare && std::hypot(d.x(), d.y()) > rad - inset + 0.5) return false;
    }
    return true;
}

void Collect(const QQuickItem* item, std::vector<QuickText>* texts, std::vector<Frame>* frames)
{
    // Returning here also skips every descendant of a hidden or zero-sized item.
    if (!Shown(item)) return;
    // Items are matched by class name, so subclasses of these Quick types count as well.
    const bool isText = item->inherits("QQuickText") || item->inherits("QQuickTextInput") ||
                        item->inherits("QQuickTextEdit");
    if (isText) {
        const QString text = item->property("text").toString();
        if (!text.trimmed().isEmpty()) texts->push_back({item, text, InkRect(item)});
    }
    if (item->inherits("QQuickRectangle")) {
        // The border group is read by name, and a frame is recorded only for a border with
        // positive width and some opacity.
        const QObject* border = item->property("border").value<QObject*>();
        const qreal width = border ? border->property("width").toReal() : 0;
        const QColor colour = border ? border->property("color").value<QColor>() : QColor();
        if (width > 0 && colour.alpha() > 0) {
            const QRectF outer = SceneRect(item);
            frames->push_back({item, outer, outer.adjusted(width, width, -width, -width),
                               item->property("radius").toReal()});
        }
    }
    // An image with a source counts as a frame whose edge is 1 pixel wide.
    if (item->inherits("QQuickImage") && !item->property("source").toUrl().isEmpty()) {
        const QRectF outer = SceneRect(item);
        frames->push_back({item, outer, outer.adjusted(1, 1, -1, -1), 0});
    }
    for (const QQuickItem* child : item->childItems()) Collect(child, texts, frames);
}

}  // namespace

QStringList WidgetTextProblems(QWidget* window)
{
    QStringList out;
    // A null or hidden window gives an empty list, and file dialogs and menus are never measured.
    if (!window || !window->isVisible()) return out;
    if (qobject_cast<QFileDialog*>(window) || qobject_cast<QMenu*>(window)) return out;
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    // The window is prepended so that it is checked too, e.g. when the window is itself a label.
    widgets.prepend(window);
    for (QWidget* w : qAsConst(widgets)) {
        if (!w->isVisible() || w->width() <= 0 || w->height() <= 0) continue;
        // Widgets belonging to another top-level window parented here are left for that window's
        // own call.
        if (w != window && (w->window() != window || InScrollingContent(w, window))) continue;
        const int before = out.size();
        if (auto* label = qobject_cast<QLabel*>(w)) CheckLabel(label, &out);
        else if (auto* button = qobject_cast<QAbstractButton*>(w)) CheckButton(button, &out);
        else if (auto* box = qobject_cast<QGroupBox*>(w)) CheckGroupBox(box, &out);
        else if (auto* bar = qobject_cast<QTabBar*>(w)) CheckTabs(bar, &out);
        else if (auto* edit = qobject_cast<QLineEdit*>(w)) CheckLineEdit(edit, &out);
        else if (auto* combo = qobject_cast<QComboBox*>(w)) CheckCombo(combo, &out);
        else continue;
        // The parents are tested only when the widget's own check added nothing. Unmeasured widget
        // types never reach this line, because the else branch continues.
        if (out.size() == before && w != window) CheckInsideParents(w, window, &out);
    }
    return out;
}

QStringList QuickTextProblems(QQuickItem* root)
{
    QStringList out;
    if (!root) return out;
    std::vector<QuickText> texts;
    std::vector<Frame> frames;
    Collect(root, &texts, &frames);
    // The root item's scene rectangle stands for the window.
    const QRectF window = SceneRect(root);
    // What the clipping items above each text let through: a text scrolled
    // out of its view is not seen at all.
    std::vector<QRectF> seen;
    for (const QuickText& t : texts) {
        QRectF r = t.ink;
        // The walk stops once nothing of the text is left visible.
        for (const QQuickItem* p = t.item->parentItem(); p && !r.isEmpty(); p = p->parentItem())
            if (p->clip()) r = r.intersected(SceneRect(p));
        seen.push_back(r);
    }
    for (size_t i = 0; i < texts.size(); ++i) {
        const QuickText& t = texts[i];
        const QString where = ItemPath(t.item);
        auto report = [&](const QString& what) { out << Problem(where, t.text, what); };
        // Truncation is reported first, together with the line count the text kept.
        if (t.item->property("truncated").toBool()) {
            report(QStringLiteral("elided or cut to %1 lines").arg(t.item->property("lineCount").toInt()));
            continue;
        }
        const qreal contentWidth = t.item->property("contentWidth").toReal();
        const bool wraps = t.item->property("wrapMode").toInt() != 0;
        // Only text that neither elides nor wraps can overflow unnoticed. With 1 pixel of slack, a
        // contentWidth of 101.5 in a 100-wide item is reported as needing 102.
        if (t.item->property("elide").toInt() == 0 && !wraps && contentWidth > t.item->width() + 1.0) {
            report(QStringLiteral("needs %1, has %2").arg(std::ceil(contentWidth)).arg(t.item->width()));
            continue;
        }
        // A text clipped away entirely is not seen, so nothing further is reported for it.
        if (seen[i].isEmpty()) continue;
        // Shown in part: cut, unless by a view that scrolls sideways through
        // whole panels (a list must show whole rows).
        if (!Inside(t.ink, seen[i])) {
            const QQuickItem* cutter = nullptr;
            // The cutter is the nearest clipping ancestor that does not hold the whole ink. Cuts
            // by a plain Flickable are not reported here, and such a text goes on to the later
            // checks.
            for (const QQuickItem* p = t.item->parentItem(); p && !cutter; p = p->parentItem())
                if (p->clip() && !Inside(t.ink, SceneRect(p))) cutter = p;
            if (cutter && (!cutter->inherits("QQuickFlickable") || cutter->inherits("QQuickListView"))) {
                report(QStringLiteral("cut by %1 %2 at %3").arg(Name(cutter), Rect(SceneRect(cutter)), Rect(t.ink)));
                continue;
            }
        }
        if (!Inside(seen[i], window)) {
            report("reaches past the window " + Rect(t.ink));
            continue;
        }
        bool reported = false;
        for (const Frame& f : frames) {
            // A frame line through the text: it crosses the frame's edge.
            if (f.item == t.item || t.item->isAncestorOf(f.item)) continue;
            const QRectF overlap = seen[i].intersected(f.outer);
            // Overlaps under 1.5 pixels in either direction are ignored.
            if (overlap.width() < 1.5 || overlap.height() < 1.5) continue;
            // Text lying inside the frame, or a frame lying wholly within the visible text, does
            // not cross a frame line.
            if (InsideFrame(seen[i], f) || Inside(f.outer, seen[i], 0.0)) continue;
            report(QStringLiteral("crosses the frame line of %1 %2 at %3").arg(ItemPath(f.item), Rect(f.outer), Rect(t.ink)));
            reported = true;
            break;
        }
        // Each pair is compared once and reported on the earlier text, and only its first overlap
        // is reported.
        for (size_t j = i + 1; j < texts.size() && !reported; ++j) {
            const QRectF overlap = seen[i].intersected(seen[j]);
            if (overlap.width() < 1.5 || overlap.height() < 1.5) continue;
            report(QStringLiteral("overlaps \"%1\" (%2) at %3").arg(texts[j].text, ItemPath(texts[j].item), Rect(overlap)));
            reported = true;
        }
    }
    return out;
}

QStringList WindowTextProblems(QWidget* window)
{
    QStringList out = WidgetTextProblems(window);
    if (!window) return out;
    for (QQuickWidget* quick : window->findChildren<QQuickWidget*>()) {
        if (!quick->isVisible() || quick->window() != window) continue;
        // A QQuickWidget with no root object yields nothing, because QuickTextProblems returns an
        // empty list for null.
        for (const QString& line : QuickTextProblems(quick->rootObject()))
            out << WidgetPath(quick) + ": " + line;
    }
    return out;
}

}  // namespace lvtest
