// Geometry of the panel's lower rows at the window sizes the program allows:
// the ribbon's tabs, its collapse button, the controls above the tabs and
// every ribbon panel the user opens lie inside the window, clear of each
// other, with nothing inside a panel reaching past its edges.
#include <QDir>
#include <QImage>
#include <QQuickItem>

#include "panelfixture.h"
#include "testsupport.h"

using paneltest::PanelTest;

namespace {

struct WindowCase {
    const char* name;
    int width, height;
    bool maximized;
};

const WindowCase kWindows[] = {
    {"smallest", PanelHarness::kBaseWidth, PanelHarness::kBaseHeight, false},
    {"fullhd", 1920, 1080, false},
    {"fullhd_maximized", 1920, 1040, true},
};

QRectF SceneRect(const QQuickItem* item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// The part a text really covers: its laid-out text may be wider than the item.
QRectF InkRect(const QQuickItem* item)
{
    QRectF r = SceneRect(item);
    const QVariant contentWidth = item->property("contentWidth");
    const QVariant contentHeight = item->property("contentHeight");
    if (item->inherits("QQuickText") && contentWidth.isValid()) {
        const qreal w = contentWidth.toReal(), h = contentHeight.toReal();
        const int align = item->property("horizontalAlignment").toInt();
        qreal left = r.left();
        if (align & Qt::AlignHCenter) left = r.center().x() - w / 2;
        else if (align & Qt::AlignRight) left = r.right() - w;
        r = QRectF(std::min(left, r.left()), r.top(), std::max(w, r.width()), std::max(h, r.height()));
    }
    return r;
}

bool Inside(const QRectF& inner, const QRectF& outer)
{
    return outer.adjusted(-1, -1, 1, 1).contains(inner);
}

std::string Describe(const QRectF& r)
{
    return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

bool Shown(const QQuickItem* item)
{
    for (const QQuickItem* i = item; i; i = i->parentItem())
        if (!i->isVisible() || i->opacity() <= 0) return false;
    return item->width() > 0 && item->height() > 0;
}

// Every shown item below `from` whose ink leaves `bounds`.
void CollectOutside(const QQuickItem* from, const QRectF& bounds, QStringList* out)
{
    for (const QQuickItem* child : from->childItems()) {
        if (!Shown(child)) continue;
        // The order overlay covers the panel exactly; its arrows are sized by the font.
        if (child->objectName().startsWith(QLatin1String("panel_overlay_"))) continue;
        const QRectF ink = InkRect(child);
        if (!Inside(ink, bounds)) {
            QString what = child->objectName();
            if (what.isEmpty()) what = QString::fromLatin1(child->metaObject()->className());
            const QVariant text = child->property("text");
            if (text.isValid()) what += " \"" + text.toString() + "\"";
            *out << what + " " + QString::fromStdString(Describe(ink));
        }
        CollectOutside(child, bounds, out);
    }
}

QString ShotDir()
{
    QString dir = qEnvironmentVariable("LV_SCREENSHOT_DIR");
    if (dir.isEmpty()) dir = lvtest::MakeTempDir("screenshots");
    QDir().mkpath(dir);
    return dir;
}

const char* const kTabs[] = {"none", "playlist", "equalizer", "zoom", "tempo", "pitch",
                             "fp", "loop", "algorithms", "vr", "metronome"};

}  // namespace

class PanelLayout : public PanelTest, public ::testing::WithParamInterface<WindowCase> {
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        const WindowCase& c = GetParam();
        start();  // on a 1920x1080 desktop
        // Maximized as the window reports it (an offscreen screen is smaller than this).
        if (c.maximized) harness->host().setMaximizedState(int(Qt::WindowMaximized));
        harness->resize(c.width, c.height);
        settle(150);
        take();
    }

    QRectF windowRect() const { return QRectF(0, 0, harness->width(), harness->height()); }

    void shoot(const QString& name)
    {
        settle(50);
        const QImage image = harness->host().surface()->grabFramebuffer();
        ASSERT_FALSE(image.isNull());
        EXPECT_TRUE(image.save(ShotDir() + "/layout_" + GetParam().name + "_" + name + ".png"));
    }

    // The whole of a panel is on screen: inside the window and the panel
    // area's visible part, its content inside its frame.
    void expectWhollyShown(const QString& panelName)
    {
        QQuickItem* panel = item(panelName);
        ASSERT_NE(panel, nullptr);
        SCOPED_TRACE(panelName.toStdString());
        EXPECT_TRUE(Shown(panel));
        const QRectF r = SceneRect(panel);
        EXPECT_TRUE(Inside(r, windowRect())) << Describe(r) << " window " << Describe(windowRect());
        QQuickItem* view = item("panelView");
        ASSERT_NE(view, nullptr);
        EXPECT_TRUE(Inside(r, SceneRect(view))) << Describe(r) << " view " << Describe(SceneRect(view));
        QStringList outside;
        CollectOutside(panel, r, &outside);
        EXPECT_TRUE(outside.isEmpty()) << outside.join("\n").toStdString();
    }
};

TEST_P(PanelLayout, TabsCollapseButtonAndControlsFitTheWindow)
{
    QQuickItem* collapse = item("ribbon_collapse");
    ASSERT_NE(collapse, nullptr);
    EXPECT_TRUE(Shown(collapse));
    EXPECT_TRUE(Inside(SceneRect(collapse), windowRect())) << Describe(SceneRect(collapse));
    EXPECT_TRUE(Inside(SceneRect(collapse), SceneRect(item("ribbon"))));
    for (const char* name : kTabs) {
        QQuickItem* tab = item(QString("tab_") + name);
        ASSERT_NE(tab, nullptr);
        SCOPED_TRACE(name);
        const QRectF r = SceneRect(tab);
        EXPECT_TRUE(Shown(tab));
        EXPECT_TRUE(Inside(r, windowRect())) << Describe(r);
        EXPECT_FALSE(r.intersects(SceneRect(collapse))) << Describe(r) << " button " << Describe(SceneRect(collapse));
        QStringList outside;
        CollectOutside(tab, r, &outside);
        EXPECT_TRUE(outside.isEmpty()) << outside.join("\n").toStdString();
    }
    QQuickItem* bar = item("controlsBar");
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(Inside(SceneRect(bar), windowRect()));
    QStringList outside;
    CollectOutside(bar, SceneRect(bar), &outside);
    EXPECT_TRUE(outside.isEmpty()) << outside.join("\n").toStdString();
    shoot("collapsed");
}

TEST_P(PanelLayout, EachOpenedPanelIsWhollyShown)
{
    const char* panels[] = {"playlist", "zoom", "tempo", "pitch", "fp", "loop", "algorithms"};
    for (const char* name : panels) {
        click(QString("tab_") + name);
        settle(50);
        expectWhollyShown(QString("panel_") + name);
        EXPECT_TRUE(Inside(SceneRect(item("ribbon")), windowRect()));
    }
    shoot("all_panels");
    // Panels wider than the window together: a scroll bar says so.
    QQuickItem* row = item("panelRow");
    QQuickItem* view = item("panelView");
    ASSERT_TRUE(row && view);
    EXPECT_EQ(Shown(item("panelScroll")), row->width() > view->width()) << row->width() << " " << view->width();
    // Closing panels in the middle leaves the rest in view.
    click("panel_close_5");
    click("panel_close_6");
    expectWhollyShown("panel_algorithms");
    // A full HD window shows all panels but the playlist at once.
    click("panel_close_1");
    click("tab_pitch");
    click("tab_fp");
    if (harness->width() >= 1920)
        for (const char* name : panels)
            if (QLatin1String(name) != QLatin1String("playlist")) expectWhollyShown(QString("panel_") + name);
}

INSTANTIATE_TEST_SUITE_P(Windows, PanelLayout, ::testing::ValuesIn(kWindows),
                         [](const ::testing::TestParamInfo<WindowCase>& info) { return info.param.name; });
