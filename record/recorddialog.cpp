/*
 * Runs the Record dialog. It builds the form in code, drives a CAudioRecorder through start, pause
 * and stop, and shows elapsed time and input levels while a take runs. The song side of an overdub
 * goes through the owned RecordHost, so the dialog only asks the window to play, pause or stop.
 * takePending marks a take that exists on disk but has not been handed off, and reset, close and
 * destruction discard it. Keep packs the take into a CRecordInfo, emits it through onRecordSaved
 * and leaves the file to the receiver.
 */
#include "recorddialog.h"

#include "configuration.h"
#include "generalfuncs.h"
#include "heldtemporary.h"
#include "logging.h"
#include "messageservice.h"
#include "recordlevelmeter.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace {

// Each entry's index matches its cbAttributes item, since the constructor adds the items from this
// table in order.
struct Attributes {
    const char* text;
    int rate;
    int channels;
};
const Attributes kAttributes[] = {
    {"44.100 Hz, 16 bit, Stereo", 44100, 2}, {"44.100 Hz, 16 bit, Mono", 44100, 1},
    {"48.000 Hz, 16 bit, Stereo", 48000, 2}, {"48.000 Hz, 16 bit, Mono", 48000, 1},
    {"96.000 Hz, 16 bit, Stereo", 96000, 2}, {"96.000 Hz, 16 bit, Mono", 96000, 1},
};

// The values are combo box indexes, so they hold only while the item lists in the constructor keep
// this order.
enum Destination { NewFile = 0, CurrentFile = 1, Overdub = 2 };
enum Position { Beginning = 0, CurrentPosition = 1, End = 2, SpecifiedTime = 3 };

QPushButton* button(const char* name, const char* text, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

QLabel* label(const char* name, const char* text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

// Any answer other than Cancel counts as yes.
bool ask(const QString& text)
{
    MessageRequest request;
    request.text = text;
    request.buttons = QMessageBox::Ok | QMessageBox::Cancel;
    return MessageService::ask(nullptr, request).button != QMessageBox::Cancel;
}

}  // namespace

CRecordDialog::CRecordDialog(std::unique_ptr<RecordHost> host, QWidget* parent)
    : QDialog(parent), host(std::move(host))
{
    buildForm();
    // Both meters get a 0 to 60 range and update every 100 ms. Each container's minimum size is
    // raised to its meter's so the layout does not clip it.
    rightMeter = new CRecordLevelMeter(0.0f, 60.0f, rMeterContainer);
    leftMeter = new CRecordLevelMeter(0.0f, 60.0f, lMeterContainer);
    lMeterContainer->setMinimumSize(leftMeter->minimumSize());
    rMeterContainer->setMinimumSize(rightMeter->minimumSize());
    rightMeter->setInterval(100);
    leftMeter->setInterval(100);
    // This must follow buildForm, because it wires the on_<object>_<signal> slots by object name.
    // Renaming a widget drops its handler without any error.
    QMetaObject::connectSlotsByName(this);
    // The combos are filled after the wiring, so each first item fires currentIndexChanged. That
    // sets the attributes label and the enabled state of the position fields.
    cbDestination->addItems({"New File", "Current File", "Overdub"});
    for (const Attributes& a : kAttributes) cbAttributes->addItem(a.text);
    cbPosition->addItems({"Beginning", "Current Position", "End", "Specified Time"});
    connect(&recorder_, &CAudioRecorder::currentRecordLevelDbChanged, this, &CRecordDialog::updateLevelMeters);
    connect(&recorder_, &CAudioRecorder::recordingFailed, this, &CRecordDialog::onRecordingFailed);
    connect(&timeCounter, &QTimer::timeout, this, &CRecordDialog::onRecordTimeUpdated);
    // The time label refreshes about every 21 ms while a take runs.
    timeCounter.setInterval(21);
}

CRecordDialog::~CRecordDialog()
{
    // A take still pending when the dialog is destroyed is discarded. A kept take was released in
    // on_pbKeep_clicked.
    recorder_.stop();
    if (takePending) recorder_.discard();
}

void CRecordDialog::buildForm()
{
    setObjectName("CRecordDialog");
    setWindowTitle("Record");
    resize(368, 442);
    QFont font("Arial");
    font.setPointSize(10);
    setFont(font);
    // The object names set throughout this form are what connectSlotsByName matches against.
    setModal(true);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 20, 20, 20);

    gbRecordType = new QGroupBox("Record Type", this);
    gbRecordType->setObjectName("gbRecordType");
    auto* form = new QFormLayout(gbRecordType);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    cbDestination = new QComboBox(gbRecordType);
    cbDestination->setObjectName("cbDestination");
    cbAttributes = new QComboBox(gbRecordType);
    cbAttributes->setObjectName("cbAttributes");
    cbPosition = new QComboBox(gbRecordType);
    cbPosition->setObjectName("cbPosition");
    // The position fields start disabled. resetDialog and the destination handler enable them only
    // for Current File.
    cbPosition->setEnabled(false);
    editPosition = new QLineEdit("0.00", gbRecordType);
    editPosition->setObjectName("editPosition");
    editPosition->setEnabled(false);
    form->addRow(label("label", "Output:", gbRecordType), cbDestination);
    form->addRow(label("label_2", "Attributes:", gbRecordType), cbAttributes);
    form->addRow(label("label_3", "Position:", gbRecordType), cbPosition);
    form->addRow(label("label_4", "Song Position:", gbRecordType), editPosition);
    outer->addWidget(gbRecordType);

    auto* controls = new QGroupBox("Recording Controls", this);
    controls->setObjectName("gbRecordingControls");
    controls->setMinimumHeight(140);
    controls->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* controlsRow = new QHBoxLayout(controls);
    auto* column = new QVBoxLayout;
    auto* transport = new QHBoxLayout;
    transport->setSpacing(0);
    pbStart = button("pbStart", "Start", controls);
    pbPause = button("pbPause", "Pause", controls);
    pbStop = button("pbStop", "Stop", controls);
    pbPause->setEnabled(false);
    pbStop->setEnabled(false);
    transport->addWidget(pbStart);
    transport->addWidget(pbPause);
    transport->addWidget(pbStop);
    column->addLayout(transport);
    auto* times = new QFormLayout;
    lblRecTime = label("lblRecTime", "0:00:00.0", controls);
    lblRecAttributes = label("lblRecAttributes", "44100 Hz, 16 B, S", controls);
    times->addRow(label("label_5", "Record Time:", controls), lblRecTime);
    times->addRow(label("label_7", "Record Attributes:", controls), lblRecAttributes);
    column->addLayout(times);
    controlsRow->addLayout(column);
    controlsRow->addSpacing(10);
    auto* meters = new QGridLayout;
    lMeterContainer = new QWidget(controls);
    lMeterContainer->setObjectName("lMeterContainer");
    rMeterContainer = new QWidget(controls);
    rMeterContainer->setObjectName("rMeterContainer");
    lMeterContainer->setMinimumSize(40, 85);
    rMeterContainer->setMinimumSize(40, 85);
    meters->addWidget(lMeterContainer, 0, 0);
    meters->addWidget(rMeterContainer, 0, 1);
    QLabel* l = label("label_8", "L", controls);
    QLabel* r = label("label_6", "R", controls);
    l->setAlignment(Qt::AlignCenter);
    r->setAlignment(Qt::AlignCenter);
    meters->addWidget(l, 1, 0);
    meters->addWidget(r, 1, 1);
    controlsRow->addLayout(meters);
    outer->addWidget(controls);

    gbWithCurrentRecording = new QGroupBox("With Current Recording", this);
    gbWithCurrentRecording->setObjectName("gbWithCurrentRecording");
    // The take actions stay disabled until Stop leaves a finished take.
    gbWithCurrentRecording->setEnabled(false);
    auto* takeRow = new QHBoxLayout(gbWithCurrentRecording);
    pbPreview = button("pbPreview", "Preview", gbWithCurrentRecording);
    pbStartOver = button("pbStartOver", "Start Over", gbWithCurrentRecording);
    pbKeep = button("pbKeep", "Keep", gbWithCurrentRecording);
    takeRow->addWidget(pbPreview);
    takeRow->addWidget(pbStartOver);
    takeRow->addWidget(pbKeep);
    outer->addWidget(gbWithCurrentRecording);
    outer->addStretch();

    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(10, 0, 10, 0);
    pbRecordingDevices = button("pbRecordingDevices", "Recording Devices...", this);
    pbRecordLevel = button("pbRecordLevel", "Record Level...", this);
    pbClose = button("pbClose", "Close", this);
    bottom->addWidget(pbRecordingDevices);
    bottom->addWidget(pbRecordLevel);
    bottom->addWidget(pbClose);
    outer->addLayout(bottom);
}

// Overdub is read from the destination combo at each call. gbRecordType is disabled while
// recording so the answer cannot change mid-take.
bool CRecordDialog::overdub() const { return cbDestination->currentIndex() == Overdub; }

QString CRecordDialog::formatRecordTime(qint64 ms)
{
    // Wraps at one day, the range QTime holds. For example, 3723456 ms gives "1:02:03.456", which
    // is cut to "1:02:03.45".
    const QTime t = QTime(0, 0).addMSecs(int(ms % 86400000));
    return t.toString("H:mm:ss.zzz").chopped(1);
}

void CRecordDialog::resetDialog()
{
    // A take that was started and neither kept nor discarded goes; a kept
    // take belongs to whoever received it.
    recorder_.stop();
    if (takePending) recorder_.discard();
    takePending = false;
    paused = false;
    pbPause->setText("Pause");
    timeCounter.stop();
    elapsedBefore = 0;
    // Attributes are locked for an overdub, because the take then follows the song's rate in mono.
    cbAttributes->setEnabled(!overdub());
    cbDestination->setEnabled(true);
    cbPosition->setEnabled(cbDestination->currentIndex() == CurrentFile);
    pbStart->setEnabled(true);
    pbPause->setEnabled(false);
    pbStop->setEnabled(false);
    gbWithCurrentRecording->setEnabled(false);
    gbRecordType->setEnabled(true);
    lblRecTime->setText("0:00:00.00");
    editPosition->setEnabled(cbPosition->isEnabled() && cbPosition->currentIndex() == SpecifiedTime);
    leftMeter->stop();
    rightMeter->stop();
}

bool CRecordDialog::confirmDiscard() { return ask("Do you really want to discard the current recording?"); }

void CRecordDialog::on_cbDestination_currentIndexChanged(int index)
{
    cbPosition->setEnabled(index == CurrentFile);
    editPosition->setEnabled(index == CurrentFile && cbPosition->currentIndex() == SpecifiedTime);
    cbAttributes->setEnabled(index != Overdub);
}

void CRecordDialog::on_cbAttributes_currentIndexChanged(int)
{
    // For example, "48.000 Hz, 16 bit, Mono" becomes "48.000 Hz, 16 b, M".
    lblRecAttributes->setText(
        cbAttributes->currentText().replace("bit", "b").replace("Stereo", "S").replace("Mono", "M"));
}

void CRecordDialog::on_cbPosition_currentIndexChanged(int index) { editPosition->setEnabled(index == SpecifiedTime); }

// Each call claims a fresh file in the Recording folder, creating the folder if missing. The name
// comes from the current second plus a counter. Candidates for n of 1000 or more are empty, and an
// empty return tells startRecordingByDefault the folder cannot be written.
QString CRecordDialog::newTakePath()
{
    const QString folder = GetFolderSetting("Recording");
    QDir().mkpath(folder);
    const QString stamp = QString::number(QDateTime::currentSecsSinceEpoch());
    // Claimed exclusively, so two takes in one second (or two windows) never share a name.
    return ClaimFreeName(1, [&](int n) {
        return n >= 1000 ? QString()
                         : QDir(folder).filePath("record" + stamp + (n == 1 ? QString() : QString("-%1").arg(n)) + ".wav");
    }, CreateNewFile);
}

bool CRecordDialog::startRecordingByDefault()
{
    overdubStart = 0;
    int rate, channels;
    // An overdub records mono at the song's sample rate so its frames line up one to one with the
    // song's mono mixdown. Otherwise the chosen attribute sets rate and channels, with its index
    // clamped to the table's six entries.
    if (overdub()) {
        rate = host->songSampleRate();
        channels = 1;
    } else {
        const Attributes& a = kAttributes[qBound(0, cbAttributes->currentIndex(), 5)];
        rate = a.rate;
        channels = a.channels;
    }
    const QString path = newTakePath();
    LV_DEBUGV("filePath", path);
    // The comma sets the path before start, and an empty path skips both. On failure the claimed
    // file is removed and the message names either the folder or the recorder's error.
    if (path.isEmpty() || (recorder_.setFilePath(path), !recorder_.start(channels, rate))) {
        const QString reason = path.isEmpty() ? QString("the Recording folder cannot be written")
                                              : recorder_.errorText();
        if (!path.isEmpty()) QFile::remove(path);
        ShowMessageBox(this, "Record", "Cannot start recording: " + reason);
        return false;
    }
    // The song starts only after the recorder is running. Its returned seconds become the take's
    // offset in the merge.
    if (overdub()) overdubStart = host->playSongFromRecord();
    leftMeter->start();
    rightMeter->start();
    elapsedBefore = 0;
    // running times the current stretch, and elapsedBefore sums the stretches before pauses.
    running.start();
    timeCounter.start();
    return true;
}

void CRecordDialog::on_pbStart_clicked()
{
    // With no song open, an overdub start is ignored without a message.
    if (overdub() && !host->isSongOpen()) return;
    if (overdub() && !host->songAtOwnTempoAndPitch()) {
        ShowMessageBox(this, "Record",
                       "An overdub is recorded against the song at its own tempo and pitch. Please set the tempo to "
                       "100 % and the pitch to 0 first, thanks.");
        return;
    }
    if (!startRecordingByDefault()) {
        resetDialog();
        return;
    }
    // This is set only after the take started, so a failed start leaves nothing to discard.
    takePending = true;
    pbStart->setEnabled(false);
    pbStop->setEnabled(true);
    pbPause->setEnabled(true);
    gbWithCurrentRecording->setEnabled(false);
    gbRecordType->setEnabled(false);
}

void CRecordDialog::onRecordTimeUpdated()
{
    // While paused, only the accumulated time shows.
    lblRecTime->setText(formatRecordTime(elapsedBefore + (paused ? 0 : running.elapsed())));
}

void CRecordDialog::updateLevelMeters(float left, float right)
{
    leftMeter->setLevel(left);
    rightMeter->setLevel(right);
}

void CRecordDialog::on_pbPause_clicked()
{
    // Resume restarts the stretch timer and, for an overdub, the song. Pause adds the finished
    // stretch to elapsedBefore and shows it once, since the refresh timer stops. In both cases the
    // recorder is toggled last.
    if (paused) {
        pbPause->setText("Pause");
        leftMeter->start();
        rightMeter->start();
        running.start();
        timeCounter.start();
        if (overdub()) host->playSongFromRecord();
    } else {
        pbPause->setText("Resume");
        leftMeter->stop();
        rightMeter->stop();
        elapsedBefore += running.elapsed();
        timeCounter.stop();
        onRecordTimeUpdated();
        if (overdub()) host->pauseSongFromRecord();
    }
    paused = !paused;
    recorder_.pauseResume();
}

void CRecordDialog::endTake()
{
    // isValid keeps a second call, such as closeEvent after Stop, from adding the same stretch
    // twice. A paused stretch was already added on pause.
    if (!paused && running.isValid()) elapsedBefore += running.elapsed();
    running.invalidate();
    timeCounter.stop();
    lblRecTime->setText(formatRecordTime(elapsedBefore));
    // Only a running recorder stops the song, so a take already stopped does not stop the song
    // again.
    if (overdub() && recorder_.isRecording()) host->stopSongFromRecord();
    recorder_.stop();
    leftMeter->stop();
    rightMeter->stop();
}

void CRecordDialog::on_pbStop_clicked()
{
    endTake();
    // The take stays pending, and Preview, Start Over and Keep act on it.
    gbWithCurrentRecording->setEnabled(true);
    pbPause->setEnabled(false);
    pbStop->setEnabled(false);
    // A take stopped while paused returns the Pause button to its starting state.
    if (paused) {
        pbPause->setText("Pause");
        paused = false;
    }
}

void CRecordDialog::onRecordingFailed(const QString& reason)
{
    // A failure reported after the take ended is ignored.
    if (!recorder_.isRecording()) return;
    on_pbStop_clicked();  // what was recorded stays, complete
    ShowMessageBox(this, "Record", reason);
}

void CRecordDialog::on_pbPreview_clicked() { recorder_.startPreview(); }

void CRecordDialog::on_pbStartOver_clicked()
{
    recorder_.stopPreview();
    // Cancel keeps both the take and the dialog as they are.
    if (confirmDiscard()) resetDialog();
}

void CRecordDialog::on_pbKeep_clicked()
{
    recorder_.stopPreview();
    auto* info = new CRecordInfo;
    info->file = recorder_.filePath();
    QString text;
    // The mode numbers are the ones on_recordDialogFinished switches on: Beginning 1, End 2,
    // Current Position 3, Specified Time 4. New File sets no mode, and Overdub sets only the flag
    // and the song offset in seconds.
    switch (cbDestination->currentIndex()) {
    case NewFile:
        text = "The new Recording will now be opened in another instance of Lorvane";
        break;
    case Overdub:
        info->overdub = true;
        info->position = overdubStart;
        text = "The new Recording will be placed in R channel and audio of current project will be placed L channel";
        break;
    default:
        switch (cbPosition->currentIndex()) {
        case Beginning:
            info->mode = 1;
            text = "The new Recording will be inserted to the beginning of current project";
            break;
        case CurrentPosition:
            info->mode = 3;
            text = "The new Recording will be inserted to the current position of current project";
            break;
        case End:
            info->mode = 2;
            text = "The new Recording will be inserted to the end of current project";
            break;
        default:
            info->mode = 4;
            // Text that is not a number gives 0.0.
            info->position = editPosition->text().toDouble();
            text = "This new recording will be inserted at the " + editPosition->text() +
                   " second mark which you previously selected. ";
            break;
        }
    }
    // On Cancel the info is freed and the take stays pending in the dialog.
    if (!ask(text)) {
        delete info;
        return;
    }
    takePending = false;  // the take is the receiver's now
    // The dialog is hidden before the emit, so it is out of the way while the receiver places the
    // take.
    hide();
    emit onRecordSaved(info);
    accept();
}

void CRecordDialog::on_pbRecordingDevices_clicked()
{
    // pavucontrol is looked up on PATH. Without it, only guidance is shown.
    const QString mixer = QStandardPaths::findExecutable("pavucontrol");
    if (!mixer.isEmpty()) {
        QProcess::startDetached(mixer, {"--tab=4"});  // the input devices
        return;
    }
    ShowMessageBox(this, "Recording Devices",
                   "The recording input is the system's default input device. Choose it in your desktop's sound "
                   "settings, or install PulseAudio Volume Control (Debian package \"pavucontrol\").");
}

// Record Level opens the same mixer on the same tab.
void CRecordDialog::on_pbRecordLevel_clicked() { on_pbRecordingDevices_clicked(); }

void CRecordDialog::on_pbClose_clicked() { close(); }

void CRecordDialog::closeEvent(QCloseEvent* event)
{
    // With no pending take, the dialog closes at once.
    if (takePending) {
        // Declining keeps the dialog open and the take as it is.
        if (!confirmDiscard()) {
            event->ignore();
            return;
        }
        endTake();  // an overdub's song stops with the take
        // The take file is discarded only after endTake has stopped the recorder.
        recorder_.discard();
        takePending = false;
    }
    event->accept();
    QDialog::closeEvent(event);
}
