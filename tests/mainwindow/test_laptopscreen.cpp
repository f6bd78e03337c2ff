// The main window on a 1366x768 laptop (a task bar takes 40 px of it): with
// each bottom panel open the window, its frame included, stays on the screen,
// the panel shows inside it and the chart keeps a place; the scale factor the
// user chose stays stored while the small screen allows less of it.
#include "windowfixture.h"

#include <QQuickItem>
#include <QQuickWidget>

#include "configuration.h"
#include "interactionwithqml.h"
#include "quickfind.h"
#include "wavectrl.h"

using lvwin::pump;
using lvwin::window;

namespace {

const QRect kScreen(0, 0, 1366, 768);
const QRect kAvailable(0, 0, 1366, 728);

class LaptopScreenTest : public ::testing::Test {
public:
    static void SetUpTestSuite()
    {
        lvwin::useScreen(kScreen, kAvailable);
        lvwin::shared().chordDetection = false;
        lvwin::openWindow("laptop", 20);
    }
    static void TearDownTestSuite()
    {
        lvwin::closeWindow();
        lvwin::useScreen({}, {});
    }
};

QQuickItem* panelRoot() { return qobject_cast<QQuickItem*>(window().getQmlHost()->rootObject); }

// A click on a ribbon tab, where a person clicks it.
void clickTab(const QString& name)
{
    QQuickItem* tab = lvtest::FindQuickItem(panelRoot(), "tab_" + name);
    ASSERT_NE(tab, nullptr) << name.toStdString();
    const QPoint at = tab->mapToScene(QPointF(tab->width() / 2, tab->height() / 2)).toPoint();
    QTest::mouseClick(window().getQmlHost()->surface(), Qt::LeftButton, Qt::NoModifier, at);
}

QRectF sceneRect(QQuickItem* item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); }

TEST_F(LaptopScreenTest, TheWindowWithEachPanelOpenFitsTheScreen)
{
    MainWindow& w = window();
    const char* panels[] = {"playlist", "zoom", "tempo", "pitch", "fp", "loop", "algorithms"};
    for (const char* name : panels) {
        SCOPED_TRACE(name);
        const int closedHeight = w.height();
        clickTab(name);
        QQuickItem* area = lvtest::FindQuickItem(panelRoot(), "panelArea");
        ASSERT_NE(area, nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(w.getQmlHost()->paramObject->property("isShowedRibbon").toBool(), 5000);
        pump(600);  // the panel reports the chart's place after its resize debounce

        const QRect outer = w.frameGeometry();
        EXPECT_TRUE(kAvailable.contains(outer)) << "window " << outer.x() << "," << outer.y() << " "
                                                << outer.width() << "x" << outer.height();
        EXPECT_GE(w.height(), closedHeight);
        // The panel lies inside the window, under the chart, which keeps a place.
        const QRectF panel = sceneRect(area);
        EXPECT_GT(panel.height(), 0);
        EXPECT_LE(panel.bottom(), w.getQmlHost()->surface()->height() + 0.5);
        CWaveCtrl* chart = w.getChart();
        EXPECT_TRUE(chart->isVisible());
        EXPECT_GE(chart->height(), 100);
        EXPECT_LE(chart->mapTo(&w, QPoint(0, chart->height())).y(), int(panel.top()) + 1);

        clickTab(name);
        QTRY_VERIFY_WITH_TIMEOUT(!w.getQmlHost()->paramObject->property("isShowedRibbon").toBool(), 5000);
        pump(200);
        EXPECT_TRUE(kAvailable.contains(w.frameGeometry()));
    }
}

TEST_F(LaptopScreenTest, TheChosenScaleStaysStored)
{
    MainWindow& w = window();
    InteractionWithQML* host = w.getQmlHost();
    // The screen allows less than 1: the panel is drawn smaller...
    EXPECT_LT(host->scaleFactor, 1.0);
    // ...while the scale the user chose (1, never changed) is the one stored.
    EXPECT_DOUBLE_EQ(gsettings->value("Lorvane 5/scaleFactor", 1.0).toDouble(), 1.0);
}

}  // namespace
