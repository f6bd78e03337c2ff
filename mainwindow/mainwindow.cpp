// The main window: construction, the initializers, window events and shut-down.
#include "mainwindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QGraphicsView>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMenu>
#include <QQuickItem>
#include <QQuickWidget>
#include <QTimer>

#include "companionserver.h"
#include "configuration.h"
#include "configurationcheck.h"
#include "generalfuncs.h"
#include "interactionwithqml.h"
#include "logging.h"
#include "messageservice.h"
#include "mousegrabbers.h"
#include "metronome.h"
#include "postinstall.h"
#include "songanalysis.h"
#include "positionslider.h"
#include "projecthistory.h"
#include "songopener.h"
#include "stretchplayer.h"
#include "vocalreductioncontroller.h"
#include "wavectrl.h"

// Twelve key names per list, one per semitone upward from A, with the minor list in the same
// order; both are filled in initVariables.
QStringList MajorKeyNames;
QStringList MinorKeyNames;

// The window starts at its minimum size of 1275 by 666, and its single grid cell holds the view
// that the panel later covers.
void Ui_MainWindow::setupUi(QMainWindow* window)
{
    if (window->objectName().isEmpty()) window->setObjectName("MainWindow");
    window->resize(1275, 666);
    window->setMinimumSize(1275, 666);
    window->setFont(QFont("Arial", 10));
    centralwidget = new QWidget(window);
    centralwidget->setObjectName("centralwidget");
    gridLayout = new QGridLayout(centralwidget);
    gridLayout->setObjectName("gridLayout");
    gridLayout->setSpacing(0);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    graphicsView = new QGraphicsView(centralwidget);
    graphicsView->setObjectName("graphicsView");
    gridLayout->addWidget(graphicsView, 0, 0, 1, 1);
    window->setCentralWidget(centralwidget);
    retranslateUi(window);
    // The window connects its slots itself; none is found by its name.
}

void Ui_MainWindow::retranslateUi(QMainWindow* window)
{
    window->setWindowTitle(QCoreApplication::translate("MainWindow", "MainWindow"));
}

// initVariables runs before the ini check because the destructor, which also runs for a window
// whose construction failed, uses the undo stack and history it creates.
MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent, Qt::WindowFlags()), ui(new Ui_MainWindow)
{
    initVariables();
    if (!checkIniFile()) {
        constructionFailedFlag = true;
        return;
    }
    ui->setupUi(this);
    // The panel covers the window; the form's view stays empty behind it.
    ui->graphicsView->setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    registerFonts();
    setMouseTracking(true);
    setAcceptDrops(true);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowTitle(kProgramTitle);

    // The engine is created before the chart; its loop-end provider checks the chart for null.
    initQML();
    initKeyFinder();
    initMetronome();
    initStretchPlayer();
    initChart();
    initVocalReduction();
    initPlaylist();

    // Remove a stale companion server name only when nobody answers on it, so
    // a second window never breaks the first one's link.
    QLocalSocket probe;
    // A 200 ms probe decides whether another window is serving the name: only when nothing answers
    // is the name removed.
    probe.connectToServer(CompanionServerPath());
    if (!probe.waitForConnected(200)) {
        if (!QLocalServer::removeServer(CompanionServerPath())) LV_ERROR("lorvaneqt server remove error");
    } else {
        probe.disconnectFromServer();
    }
}

MainWindow::~MainWindow()
{
    // closing is set and the chord workers are joined before the objects their reports could reach
    // are deleted.
    closing = true;
    joinChordWorkers();
    closeCompanionLink();
    delete songAnalysis;
    songAnalysis = nullptr;
    delete postInstall;
    postInstall = nullptr;
    delete songOpener;
    songOpener = nullptr;
    delete mouseGrabber;
    mouseGrabber = nullptr;
    // The engine is stopped and pending events are processed before the engine itself is deleted.
    if (engine) {
        engine->Stop();
        QCoreApplication::processEvents();
        delete engine;
        engine = nullptr;
    }
    delete fileMenu;
    fileMenu = nullptr;
    delete companionMenu;
    companionMenu = nullptr;
    delete helpMenu;
    helpMenu = nullptr;
    delete positionSlider;
    positionSlider = nullptr;
    workFiles.Clear(false);
    footPedal.StopController();
    delete vocalReduction;
    vocalReduction = nullptr;
    delete metronome;
    metronome = nullptr;
    // The peak buffers are released with free, and free does nothing while they are still null
    // because no song was opened.
    free(peakLeft);
    free(peakRight);
    delete ui;
    // The undo stack is a child of the window, so Qt deletes it later; it is only cleared here,
    // and the history built on it is deleted last.
    undoStack->clear();
    delete history;
    history = nullptr;
}

void MainWindow::initVariables()
{
    areaPitch = areaTempo = areaVocalReduction = areaIndex = -99999;
    areaEq.values[0] = -99999.0;
    areaTrainerBypass = true;
    tempoPercent = 100.0;
    volume = 50;
    tempoInPercent = formantOn = loopsOn = metronomeFollowsPlayback = true;
    baseBpm = 116.0;
    zoomSpan = -1.0;
    currentLoop = -1;
    windowActive = true;
    MajorKeyNames = QStringList{"A", "Bb", "B", "C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab"};
    MinorKeyNames = QStringList{"Am", "Bbm", "Bm", "Cm", "Dbm", "Dm", "Ebm", "Em", "Fm", "Gbm", "Gm", "Abm"};
    undoStack = new QUndoStack(this);
    // A limit of 0 means the undo stack keeps every step.
    undoStack->setUndoLimit(0);
    history = new CProjectHistory(*this, *undoStack);
}

void MainWindow::initQML()
{
    LV_DEBUG("QML Use Widget");
    QmlSurfaceSettings settings;
    // The panel fills the window's central area, above the form's empty view.
    auto* panelArea = new QWidget(ui->centralwidget);
    panelArea->setObjectName("panelArea");
    ui->gridLayout->addWidget(panelArea, 0, 0, 1, 1);
    ui->graphicsView->hide();
    settings.parentWidget = panelArea;
    settings.mainWindow = this;
    settings.state = "LV";
    settings.source = QUrl("qrc:/qml/main.qml");
    qmlHost = new InteractionWithQML();
    // When loading fails, qmlRoot stays null and none of the panel's signals are connected.
    if (!qmlHost->load(settings)) return;
    qmlHost->setupScaling(width(), height(), gsettings);
    qmlRoot = qmlHost->rootObject;
    if (!qmlRoot) return;
    // String-based connections are used because these signals are declared by the QML root object
    // and not by a C++ class.
    connect(qmlRoot, SIGNAL(mousePressAndHold(int, int)), this, SLOT(mousePressedInQML(int, int)));
    connect(qmlRoot, SIGNAL(elementClicked(QString)), this, SLOT(clickedInQML(QString)));
    connect(qmlRoot, SIGNAL(newValue(QString, QString, QVariant)), this,
            SLOT(newValueInQML(QString, QString, QVariant)));
    connect(qmlRoot, SIGNAL(keyPressed(bool, int, int)), this, SLOT(keyPressedInQML(bool, int, int)));
    connect(qmlRoot, SIGNAL(showMessageBox(QString, QString, QString)), this,
            SLOT(showMessageBox(QString, QString, QString)));
    const QString preset = gsettings->value("Lorvane 5/ribbon_panels_preset", "[0, 1, 2, 3, 4, 5, 6]").toString();
    // A stored preset that contains "null" is not passed on, so the panel keeps its own layout.
    if (!preset.contains("null") && qmlHost->paramObject) qmlHost->paramObject->setProperty("panels_preset", preset);
    initMenuKeys();
}

// The resource macro is called from a plain global function, since it cannot be used inside a
// namespace; initMetronome calls it before the beat file is loaded from the resources.
static void initClickResource() { Q_INIT_RESOURCE(audioedit_click); }

void MainWindow::initMetronome()
{
    initClickResource();
    metronome = new Metronome(":/audio/Metronome_beat.wav");
    // The metronome starts silent.
    metronome->setVolume(0);
}

void MainWindow::initStretchPlayer()
{
    engine = new CStretchPlayer(this);
    setStretchProperties(qualityCode, 200);
    // Given a byte position, the provider returns the byte position of the first loop end after
    // it, or -1 when there is no chart or no such loop end.
    engine->SetLoopEndProvider([this](qint64 startBytes) -> qint64 {
        const double end = chart ? chart->GetLoopList()->GetFirstLoopEndAfter(engine->BytesToSeconds(startBytes)) : -1;
        return end < 0 ? -1 : engine->SecondsToBytes(end);
    });
}

void MainWindow::initChart()
{
    chart = new CWaveCtrl(this);
    chart->SetChordFontSize(IntSetting("Lorvane 5/ChordFontSize", 14, 4, 96), false);
    chart->setFocusPolicy(Qt::StrongFocus);
    chart->setFocus();
    chart->SetOwner(this);
    chart->setMinimumHeight(200);
    chart->setMouseTracking(true);
    positionSlider = new PositionSlider(this);
    positionSlider->setFocusPolicy(Qt::NoFocus);
    connect(this, &MainWindow::updatePlayPosition, chart, &CWaveCtrl::SetPlayPosition);
    connect(positionSlider, &PositionSlider::valueChanged, this, &MainWindow::on_sliderPosition_valueChanged);
    // The chart and the slider start hidden and are placed where the panel last laid out the
    // chart's area.
    chart->hide();
    positionSlider->hide();
    chart->SetSelection(-1, -1);
    adjustQMLHeights();
    applyChartPlace();
}

void MainWindow::initVocalReduction() { vocalReduction = new VocalReductionController(this); }

void MainWindow::sendBackendSignalToQML(const QString& element, const QString& name, const QVariant& value,
                                        bool emitFlag)
{
    if (!qmlHost) return;
    // Without the key finder no key is known.
    const bool noKey = name == "chord" && !isKeyFinderInstalled();
    qmlHost->sendValue(element, name, noKey ? QVariant("N/A") : value, emitFlag);
    if (name != QLatin1String("value")) return;
    // Tempo and BPM show one value in two units, and the metronome clicks at
    // it, also where a loop or the speed trainer sets a tempo of its own.
    double bpm = -1.0;
    // With baseBpm 116, a tempo of 150 % sends a BPM of 174, and a BPM of 58 sends a tempo of 50
    // %. When baseBpm is 0, the BPM itself is sent as the tempo. For any other element bpm stays
    // -1, so the metronome is left alone.
    if (element == QLatin1String("tempo")) {
        bpm = baseBpm * value.toDouble() / 100.0;
        qmlHost->sendValue(QStringLiteral("bpm"), name, bpm, emitFlag);
    } else if (element == QLatin1String("bpm")) {
        bpm = value.toDouble();
        qmlHost->sendValue(QStringLiteral("tempo"), name, baseBpm != 0 ? bpm / baseBpm * 100.0 : bpm, emitFlag);
    }
    if (bpm >= 1.0 && metronomeFollowsPlayback && metronome) metronome->setBpm(bpm);
}

void MainWindow::keyPressEvent(QKeyEvent* e)
{
    if (!qmlHost || !qmlHost->rootObject) return;
    // Every key goes through the panel's key handling and comes back through keyPressedInQML.
    qmlHost->ensureKeyFocus();
    QObject* target = qmlHost->rootObject;
    if (qmlHost->surface() && qmlHost->surface()->quickWindow())
        target = qmlHost->surface()->quickWindow();
    // The copy has no text and a count of 1. postEvent takes ownership of it and delivers it
    // later, so the handler runs after this method returns.
    auto* copy = new QKeyEvent(e->type(), e->key(), e->modifiers(), QString(), false, 1);
    QCoreApplication::postEvent(target, copy);
}

void MainWindow::resizeEvent(QResizeEvent* e)
{
    QMainWindow::resizeEvent(e);
    const QSize minimum = minimumSize();
    if (width() < minimum.width() || height() < minimum.height())
        resize(qMax(width(), minimum.width()), qMax(height(), minimum.height()));
    if (qmlHost) qmlHost->fitToWindow();
}

void MainWindow::changeEvent(QEvent* e)
{
    // The panel host hears the window state on every change event, not only on changes of the
    // window state.
    if (qmlHost) qmlHost->setMaximizedState(int(windowState()));
    QMainWindow::changeEvent(e);
}

void MainWindow::closeEvent(QCloseEvent* e)
{
    // The close is always accepted, and no question is asked here.
    endWithoutQuestions();
    e->accept();
}

void MainWindow::endWithoutQuestions()
{
    if (engine) engine->Close();
    workFiles.Clear(true);
}

void MainWindow::showMessageBox(QString type, QString title, QString text)
{
    MessageRequest request;
    request.title = title;
    request.text = text;
    request.buttons = QMessageBox::Ok;
    // Only the types "error" and "warning" show a box; any other type returns without showing
    // anything.
    if (type == "error") request.icon = QMessageBox::Critical;
    else if (type == "warning") request.icon = QMessageBox::Warning;
    else return;
    MessageService::ask(this, request);
}

void MainWindow::onPedal_buttonClicked(int button)
{
    // Pedal clicks are ignored while the window is inactive or hidden; the tracker decides from
    // the click times which action a click means.
    if (!windowActive || !isVisible()) return;
    switch (pedalClicks.click(button, QDateTime::currentMSecsSinceEpoch())) {
    case PedalClickTracker::PlayPause:
        // After a pause the panel's play parameter is set to 1, and after a play it is set to 0.
        if (engine->IsPlaying()) {
            pauseSong();
            sendBackendSignalToQML("params", "play", 1, false);
        } else {
            playSong();
            sendBackendSignalToQML("params", "play", 0, false);
        }
        break;
    case PedalClickTracker::NextLoop: clickedInNextLoopButton(); break;
    case PedalClickTracker::CurrentLoopStart: jumpToCurrentLoopStart(); break;
    case PedalClickTracker::PreviousLoop: gotoPreviousLoop(); break;
    case PedalClickTracker::None:
        break;
    }
}

void MainWindow::onPedal_connected()
{
    MessageRequest request;
    request.title = kProgramTitle;
    request.text = QStringLiteral("%1\n\nThe Infinity Foot Pedal has been connected to Lorvane, and is ready for use")
                       .arg(kProgramTitle);
    request.icon = QMessageBox::Information;
    MessageService::ask(this, request);
}

void MainWindow::onPedal_disconnected() {}
