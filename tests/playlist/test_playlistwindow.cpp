// The playlist panel in a real window: files added through the add dialog,
// rows deleted and double-clicked in the panel, Save As, eleven dropped files,
// "Open Playlist", and the autosaved list back after the window is made anew.
#include "../mainwindow/windowfixture.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QQuickItem>
#include <QQuickWidget>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <deque>

#include "filedialog.h"
#include "playlistfile.h"
#include "playlisthandler.h"
#include "playlisttestfiles.h"

using namespace lvwin;

namespace {

// Answers the file dialogs as they open, one step each, once the dialog has settled.
struct DialogDriver {
    std::deque<std::function<void(QFileDialog*)>> steps;
    QStringList captions;
    QWidget* seen = nullptr;
    QTimer timer;
    DialogDriver()
    {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog || steps.empty()) return;
            if (dialog != seen) {
                seen = dialog;
                return;
            }
            captions << dialog->windowTitle();
            auto step = steps.front();
            steps.pop_front();
            seen = nullptr;
            step(dialog);
        });
        timer.start(50);
    }
};

// Chooses files of one folder in the dialog.
std::function<void(QFileDialog*)> Choose(const QString& folder, const QStringList& names)
{
    return [folder, names](QFileDialog* dialog) {
        dialog->setDirectory(folder);
        QString text;
        for (const QString& name : names) text += (names.size() > 1 ? "\"" + name + "\" " : name);
        if (auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit")) edit->setText(text.trimmed());
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    };
}

QQuickItem* PanelItem(const QString& name)
{
    QObject* root = window().getQmlHost()->rootObject;
    std::function<QQuickItem*(QQuickItem*)> find = [&](QQuickItem* item) -> QQuickItem* {
        if (item->objectName() == name && item->isVisible()) return item;
        for (QQuickItem* child : item->childItems())
            if (QQuickItem* found = find(child)) return found;
        return nullptr;
    };
    return find(qobject_cast<QQuickItem*>(root));
}

QPoint CenterOf(const QString& name)
{
    QQuickItem* item = PanelItem(name);
    if (!item) return QPoint(-1, -1);
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

QStringList PanelRows()
{
    auto* model = window().getQmlHost()->rootObject->findChild<QAbstractItemModel*>("songsModel");
    QStringList rows;
    if (!model) return rows;
    const int nameRole = model->roleNames().key("name");
    for (int i = 0; i < model->rowCount(); ++i) rows << model->index(i, 0).data(nameRole).toString();
    return rows;
}

QString PanelTitle()
{
    QQuickItem* title = PanelItem("playlist_title");
    return title ? title->property("text").toString() : QString();
}

LorvanePlaylistHandler& Playlist() { return *window().getPlaylist(); }

class PlaylistWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        songs = lvtest::MakeTempDir("plsongs");
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(lvtest::MakeSox(songs + QString("/song %1.wav").arg(i),
                                        {"synth", "1", "sine", QString::number(300 + 100 * i)}));
        shared().chordDetection = false;
        openWindow("plwin", 2);
    }
    static void TearDownTestSuite() { closeWindow(); }
    static QString songs;

    // The item's centre once the panel shows it: after rows change, the list
    // lays its rows out again when the scene is next polished, which on a
    // busy machine comes well after the model has changed.
    static QPoint ShownCenterOf(const QString& name)
    {
        waitFor([&name] {
            QQuickItem* item = PanelItem(name);
            return item && item->width() > 0 && item->height() > 0;
        });
        return CenterOf(name);
    }
    void click(const QString& name, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const QPoint at = ShownCenterOf(name);
        ASSERT_GE(at.x(), 0) << name.toStdString();
        QTest::mouseClick(window().getQmlHost()->surface(), Qt::LeftButton, modifiers, at);
        pump(50);
    }
    void doubleClick(const QString& name)
    {
        const QPoint at = ShownCenterOf(name);
        ASSERT_GE(at.x(), 0) << name.toStdString();
        QWidget* surface = window().getQmlHost()->surface();
        QTest::mouseClick(surface, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(surface, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(surface, Qt::LeftButton, Qt::NoModifier, at);
        pump(50);
    }
};
QString PlaylistWindow::songs;

}  // namespace

TEST_F(PlaylistWindow, AddDeleteOpenSaveDropAndComeBack)
{
    MainWindow& w = window();
    const QString temp = LorvanePlaylistHandler::tempPlaylistPath();
    ASSERT_TRUE(Playlist().entries().isEmpty());

    // The add button's dialog starts in the Playlist folder and takes three files.
    {
        DialogDriver driver;
        QString start;
        driver.steps.push_back([&start](QFileDialog* d) {
            start = d->directory().absolutePath();
            EXPECT_NE(qobject_cast<FileDialog*>(d), nullptr);
            EXPECT_NE(d->findChild<QWidget*>("autoplay"), nullptr);
        });
        driver.steps.push_back(Choose(songs, {"song 0.wav", "song 1.wav", "song 2.wav"}));
        w.clickedInQML("playlist_add");
        EXPECT_EQ(start, QDir(GetFolderSetting("Playlist")).absolutePath());
        EXPECT_EQ(driver.captions.value(0), "Select Source File...");
    }
    const QStringList three{songs + "/song 0.wav", songs + "/song 1.wav", songs + "/song 2.wav"};
    ASSERT_EQ(Playlist().entries(), three);
    EXPECT_EQ(PanelRows(), (QStringList{"song 0.wav", "song 1.wav", "song 2.wav"}));
    EXPECT_EQ(PanelTitle(), " PLAYLIST: *");
    EXPECT_EQ(ReadLVPlaylist(temp), three);

    // Rows 0 and 2 selected and deleted in the panel.
    click("playlist_row_0");
    click("playlist_row_2", Qt::ControlModifier);
    click("playlist_delete");
    EXPECT_EQ(Playlist().entries(), QStringList{three[1]});
    EXPECT_EQ(PanelRows(), QStringList{"song 1.wav"});
    EXPECT_EQ(ReadLVPlaylist(temp), QStringList{three[1]});

    // A double-click opens the entry after the save question.
    w.tempoValueChanged(90, true, false);
    ASSERT_FALSE(w.isProjectClean());
    {
        lvtest::MessageRecorder messages([](const MessageRequest& r) {
            MessageAnswer a;
            a.button = r.buttons & QMessageBox::No ? QMessageBox::No : QMessageBox::Ok;
            return a;
        });
        doubleClick("playlist_row_0");
        // The save question first (the key finder's absence may be told after it).
        ASSERT_GE(messages.requests().size(), 1u);
        EXPECT_TRUE(messages.requests()[0].text.startsWith("Save changes")) << messages.requests()[0].text.toStdString();
    }
    EXPECT_EQ(w.getWorkFiles().GetSourceFilePath(), three[1]);
    EXPECT_TRUE(w.isProjectClean());

    // Save As: the name gets ".lpl", the autosave goes, the panel shows the name.
    const QString saved = GetFolderSetting("Playlist") + "/Evening set.lpl";
    {
        DialogDriver driver;
        driver.steps.push_back(Choose(GetFolderSetting("Playlist"), {"Evening set"}));
        click("playlist_save");
        EXPECT_EQ(driver.captions, QStringList{"Save LV Playlist As..."});
    }
    EXPECT_EQ(Playlist().playlistFileName(), saved);
    EXPECT_EQ(lvtest::ReadFileBytes(saved), LVPlaylistBytes({three[1]}));
    EXPECT_FALSE(QFile::exists(temp));
    EXPECT_EQ(PanelTitle(), " PLAYLIST: Evening set");

    // Eleven dropped files keep their order, and the list is changed.
    QStringList eleven;
    QString object = "{";
    for (int i = 0; i < 11; ++i) {
        eleven << lvtest::MakeTempDir("drop") + QString("/d%1.mp3").arg(i);
        QFile(eleven.last()).open(QIODevice::WriteOnly);
        object += QString("%1\"%2\":\"%3\"").arg(i ? "," : "").arg(i).arg(QUrl::fromLocalFile(eleven.last()).toString());
    }
    w.newValueInQML("playlist", "dropped", object + "}");
    EXPECT_EQ(Playlist().entries(), QStringList{three[1]} + eleven);
    EXPECT_EQ(PanelTitle(), " PLAYLIST: Evening set *");
    EXPECT_EQ(ReadLVPlaylist(temp), Playlist().entries());

    // Another program adds a file and is killed; the next window brings the
    // list back, unsaved and without a file.
    const QStringList before = Playlist().entries();
    closeWindow();
    const QString late = songs + "/late.mp3";
    QFile(late).open(QIODevice::WriteOnly);
    const lvtest::ProcessResult killed = lvtest::Run(lvtest::BinaryDir() + "/playlist/tests/lv_playlistchild", {late},
                                                     120000, {"SDL_AUDIODRIVER=dummy"});
    EXPECT_TRUE(killed.crashed) << killed.err.toStdString();
    EXPECT_EQ(killed.signal, SIGKILL);
    openWindow("plwin2", 1);
    EXPECT_EQ(Playlist().entries(), before + QStringList{late});
    EXPECT_FALSE(Playlist().isSaved());
    EXPECT_EQ(Playlist().playlistFileName(), QString());
    EXPECT_EQ(PanelRows().size(), 13);
    EXPECT_EQ(panelParam("playlist_addList").toString().left(10), "{\"name\":\"*");

    // Open Playlist: the unsaved list's question (No), no other name, then the saved file.
    {
        lvtest::MessageRecorder messages([](const MessageRequest& r) {
            MessageAnswer a;
            a.button = r.buttons & QMessageBox::No ? QMessageBox::No : QMessageBox::Ok;
            return a;
        });
        DialogDriver driver;
        driver.steps.push_back(Choose(GetFolderSetting("Playlist"), {"Evening set.lpl"}));
        window().onMenu_openPlaylist();
        ASSERT_EQ(messages.requests().size(), 1u);
        EXPECT_EQ(messages.requests()[0].title, "Save Playlist?");
        EXPECT_EQ(messages.requests()[0].text, "Would you like to save current playlist?");
        EXPECT_EQ(driver.captions, QStringList{"Open LV Playlist"});
    }
    EXPECT_EQ(Playlist().entries(), QStringList{three[1]});
    EXPECT_TRUE(Playlist().isSaved());
    EXPECT_EQ(PanelTitle(), " PLAYLIST: Evening set");
    EXPECT_FALSE(QFile::exists(temp));

    // Import Playlist: a Windows Media playlist whose entries lie beside it;
    // the one that is not there is named.
    const QString wpl = pltest::Write(songs + "/Imported.wpl",
                                      "<?wpl version=\"1.0\"?><smil><body><seq><media src=\"song 2.wav\"/>"
                                      "<media src=\"song 9.wav\"/></seq></body></smil>");
    {
        lvtest::MessageRecorder messages;
        DialogDriver driver;
        driver.steps.push_back([](QFileDialog* d) {
            EXPECT_EQ(d->findChild<QWidget*>("autoplay"), nullptr);
            EXPECT_EQ(d->nameFilters().value(0), "All Openable Files (*.xml *.wpl *.itl *.m3u *.m3u8 *.lpl)");
        });
        driver.steps.push_back(Choose(songs, {"Imported.wpl"}));
        window().onMenu_importPlaylist();
        ASSERT_EQ(messages.requests().size(), 1u);
        EXPECT_TRUE(messages.requests()[0].text.contains("song 9.wav (in \"Imported.wpl\": not found)"))
            << messages.requests()[0].text.toStdString();
    }
    EXPECT_EQ(Playlist().entries(), (QStringList{three[1], three[2]}));
    EXPECT_EQ(PanelTitle(), " PLAYLIST: Evening set *");
}
