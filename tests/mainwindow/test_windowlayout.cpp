// The main window at the sizes people use: the panel's amplitude labels beside
// the chart stand on the chart's amplitude grid and on the waveform's peaks.
#include "windowfixture.h"

#include <QDir>
#include <QImage>
#include <QQuickItem>

#include "positionslider.h"
#include "quickfind.h"
#include "waveaxis.h"
#include "wavectrl.h"

using lvwin::window;

namespace {

class WindowLayoutTest : public ::testing::Test {
public:
    // A sine at half of full scale in both channels.
    static void SetUpTestSuite() { lvwin::openWindow("layout", 20); }
    static void TearDownTestSuite() { lvwin::closeWindow(); }
};

// Rows of the chart (from `from` to `to`) that the upper or lower waveform
// colours at column x: the first and the last.
std::pair<int, int> WaveRows(const QImage& image, int x, int from, int to, bool upper)
{
    int first = -1, last = -1;
    for (int y = from; y <= to; ++y) {
        const QColor p = image.pixelColor(x, y);
        const bool wave = p.blue() > 0xE0 && p.green() < 0x60 && (upper ? p.red() > 0x60 : p.red() < 0x60);
        if (!wave) continue;
        if (first < 0) first = y;
        last = y;
    }
    return {first, last};
}

TEST_F(WindowLayoutTest, AmplitudeLabelsStandOnTheGridAndTheWaveform)
{
    MainWindow& w = window();
    const QSize sizes[] = {{1275, 666}, {1600, 900}, {1400, 1000}};
    for (const QSize& size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        w.resize(size);
        // The panel reports the chart's place after its resize debounce.
        auto* area = w.getQmlHost()->rootObject->findChild<QQuickItem*>("chartArea");
        ASSERT_NE(area, nullptr);
        ASSERT_TRUE(lvwin::waitFor([&] {
            return qRound(area->width()) == w.getChart()->width() && w.getChart()->height() > 0 &&
                   std::abs(w.getChart()->height() + w.getPositionSlider()->height() + 4 - area->height()) <= 4.0;
        }));
        CWaveCtrl* chart = w.getChart();
        ASSERT_TRUE(chart->isVisible());
        CWaveAxis* amplitude = chart->GetAxis(0);
        ASSERT_NE(amplitude, nullptr);
        auto* root = qobject_cast<QQuickItem*>(w.getQmlHost()->rootObject);
        ASSERT_NE(root, nullptr);

        // Label, amplitude on the axis (upper channel above 0, lower below).
        const std::pair<const char*, double> labels[] = {{"50", 49152},  {"0", 32768},  {"-50", 16384},
                                                         {"50", -16384}, {"0", -32768}, {"-50", -49152}};
        std::vector<double> centres;
        for (int i = 0; i < 6; ++i) {
            QQuickItem* label = lvtest::FindQuickItem(root, QString("amplitude_label_%1").arg(i));
            ASSERT_NE(label, nullptr) << i;
            EXPECT_EQ(label->property("text").toString(), labels[i].first);
            EXPECT_TRUE(label->isVisible());
            const double centre = label->mapToScene(QPointF(0, label->height() / 2)).y();
            centres.push_back(centre);
            const int gridRow = chart->y() + amplitude->ValueToScreen(labels[i].second);
            EXPECT_NEAR(centre, gridRow, 2.0) << "label " << i << " \"" << labels[i].first << "\"";
        }

        // The sine at half of full scale reaches from label "50" to label "-50".
        const QImage image = chart->grab().toImage();
        const QRect plot = chart->GetPlotRect();
        const int x = plot.center().x();
        const int middle = plot.top() + plot.height() / 2;
        const auto upper = WaveRows(image, x, plot.top(), middle, true);
        const auto lower = WaveRows(image, x, middle, plot.bottom(), false);
        ASSERT_GE(upper.first, 0);
        ASSERT_GE(lower.first, 0);
        EXPECT_NEAR(chart->y() + upper.first, centres[0], 3.0);
        EXPECT_NEAR(chart->y() + upper.second, centres[2], 3.0);
        EXPECT_NEAR(chart->y() + lower.first, centres[3], 3.0);
        EXPECT_NEAR(chart->y() + lower.second, centres[5], 3.0);
    }
    const QString shots = lvtest::BinaryDir() + "/screenshots";
    QDir().mkpath(shots);
    EXPECT_TRUE(w.grab().save(shots + "/window_amplitude_labels.png"));
}

}  // namespace
