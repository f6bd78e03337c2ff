// Screenshots for a look: the main layer, each ribbon panel and a gallery of
// the shared controls in their states. Files go to LV_SCREENSHOT_DIR (or the
// test's HOME). Run under Xvfb with
//   xvfb-run -a -s "-screen 0 1920x1080x24 -dpi 96" env QT_QPA_PLATFORM=xcb ./test_panel_screens
#include <QDir>
#include <QImage>

#include "panelfixture.h"
#include "testsupport.h"

using paneltest::PanelTest;

namespace {

QString ShotDir()
{
    QString dir = qEnvironmentVariable("LV_SCREENSHOT_DIR");
    if (dir.isEmpty()) dir = lvtest::MakeTempDir("screenshots");
    QDir().mkpath(dir);
    return dir;
}

}  // namespace

class PanelScreens : public PanelTest {
protected:
    void shoot(const QString& name)
    {
        settle(100);
        const QImage image = harness->host().surface()->grabFramebuffer();
        ASSERT_FALSE(image.isNull());
        // Something was drawn: the image is not one flat colour.
        const QRgb first = image.pixel(0, image.height() / 2);
        bool varied = false;
        for (int x = 0; x < image.width() && !varied; x += 7)
            varied = image.pixel(x, image.height() / 2) != first;
        EXPECT_TRUE(varied) << name.toStdString();
        const QString path = ShotDir() + "/" + name + ".png";
        EXPECT_TRUE(image.save(path)) << path.toStdString();
    }
};

TEST_F(PanelScreens, MainLayerAndEachRibbonPanel)
{
    start();
    send("params", "time1", "0:01:23");
    send("params", "time2", "0:04:56");
    send("params", "info", "Ready");
    send("params", "timeSecondsAll", 296.0);
    send("params", "playlist_addList",
         "{\"name\":\"Practice\",\"songs\":[\"One.mp3\",\"Two.flac\",\"Three.wav\",\"Four.ogg\"]}");
    send("pitch", "value", -1.25);
    send("params", "pitch_chord", "Am");
    shoot("main_layer");
    const char* tabs[] = {"playlist", "zoom", "tempo", "pitch", "fp", "loop", "algorithms"};
    for (const char* tab : tabs) {
        click(QString("tab_") + tab);
        shoot(QString("ribbon_") + tab);
        click(QString("tab_") + tab);
    }
    for (const char* tab : tabs) click(QString("tab_") + tab);
    shoot("ribbon_all_panels");
}

TEST_F(PanelScreens, ControlGallery)
{
    start();
    // States of the shared controls: switches off, locks open, disabled boxes.
    click("switcher_reset");
    click("switcher_play");
    click("fp_off");
    click("metronome_lock");
    click("pitch_lock");
    send("vr", "value", 120);
    send("metronome", "value", 60);
    send("params", "algorithms_lambda", "T");
    send("params", "info_progress", true);
    settle(450);
    shoot("gallery_controls");
    setParam("disableQML", true);
    shoot("gallery_disabled");
}
