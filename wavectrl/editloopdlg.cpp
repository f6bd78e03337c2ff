// The "Edit loop" dialog.
#include "editloopdlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include "labeledit.h"
#include <QPushButton>
#include <QSpacerItem>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cmath>

namespace {
// Looks up each visible text of this form under the "UiEditLoopDlg" translation context, the same
// name the dialog object is given below.
QString tr(const char* text) { return QCoreApplication::translate("UiEditLoopDlg", text); }

// Creates a widget of type T as a child of parent, so Qt deletes it along with the parent, and
// gives it the object name that connectSlotsByName matches slot names against.
template <typename T>
T* named(QWidget* parent, const char* name)
{
    T* w = new T(parent);
    w->setObjectName(name);
    return w;
}
}  // namespace

// Builds the form from top to bottom: the label row, the centred on/off box, the position, audio,
// playback and speed trainer groups, then the buttons. Texts are set only after all widgets exist.
// Every widget belongs to the dialog, and UiEditLoopDlg only holds pointers to them. The ranges
// that depend on the song and the tempo bounds are set by the constructor, not here.
void UiEditLoopDlg::setupUi(QDialog* dialog)
{
    dialog->setObjectName("UiEditLoopDlg");
    dialog->resize(290, 568);
    dialog->setFont(QFont("Arial", 10));
    auto* top = new QVBoxLayout(dialog);
    top->setContentsMargins(20, 20, 20, 20);

    auto* labelRow = new QHBoxLayout();
    label = named<QLabel>(dialog, "label");
    le_editLabel = named<QLineEdit>(dialog, "le_editLabel");
    RefuseProjectTextBreakers(le_editLabel);
    labelRow->addWidget(label);
    labelRow->addWidget(le_editLabel);
    top->addLayout(labelRow);

    auto* onRow = new QHBoxLayout();
    // One expanding spacer on each side of the check box keeps it centred in its row.
    onRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    chbLoopBypass = named<QCheckBox>(dialog, "chbLoopBypass");
    onRow->addWidget(chbLoopBypass);
    onRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    top->addLayout(onRow);

    groupBox = named<QGroupBox>(dialog, "groupBox");
    auto* g1 = new QGridLayout(groupBox);
    label_2 = named<QLabel>(groupBox, "label_2");
    sb_editStartPosition = named<QDoubleSpinBox>(groupBox, "sb_editStartPosition");
    // Positions are typed rather than stepped, with the shared seconds decimals; the constructor
    // later limits them to 0..songLength.
    sb_editStartPosition->setButtonSymbols(QAbstractSpinBox::NoButtons);
    sb_editStartPosition->setDecimals(kSecondsDecimals);
    label_3 = named<QLabel>(groupBox, "label_3");
    sb_editEndPosition = named<QDoubleSpinBox>(groupBox, "sb_editEndPosition");
    sb_editEndPosition->setButtonSymbols(QAbstractSpinBox::NoButtons);
    sb_editEndPosition->setDecimals(kSecondsDecimals);
    g1->addWidget(label_2, 0, 0);
    g1->addWidget(sb_editStartPosition, 1, 0);
    g1->addWidget(label_3, 0, 1);
    g1->addWidget(sb_editEndPosition, 1, 1);
    top->addWidget(groupBox);

    groupBox_2 = named<QGroupBox>(dialog, "groupBox_2");
    auto* g2 = new QGridLayout(groupBox_2);
    label_4 = named<QLabel>(groupBox_2, "label_4");
    label_5 = named<QLabel>(groupBox_2, "label_5");
    sb_editPitch = named<QDoubleSpinBox>(groupBox_2, "sb_editPitch");
    sb_editPitch->setWrapping(false);
    sb_editTempo = named<QDoubleSpinBox>(groupBox_2, "sb_editTempo");
    label_8 = named<QLabel>(groupBox_2, "label_8");
    label_9 = named<QLabel>(groupBox_2, "label_9");
    cbEq = named<QComboBox>(groupBox_2, "cbEq");
    sb_VR = named<QSpinBox>(groupBox_2, "sb_VR");
    // Matches the record's vocal reduction range of 0..255; the lower end stays at QSpinBox's
    // default of 0.
    sb_VR->setMaximum(255);
    g2->addWidget(label_4, 0, 0);
    g2->addWidget(label_5, 0, 1);
    g2->addWidget(sb_editPitch, 1, 0);
    g2->addWidget(sb_editTempo, 1, 1);
    g2->addWidget(label_8, 2, 0);
    g2->addWidget(label_9, 2, 1);
    g2->addWidget(cbEq, 3, 0);
    g2->addWidget(sb_VR, 3, 1);
    top->addWidget(groupBox_2);

    groupBox_3 = named<QGroupBox>(dialog, "groupBox_3");
    auto* g3 = new QGridLayout(groupBox_3);
    label_6 = named<QLabel>(groupBox_3, "label_6");
    sb_editLoopCount = named<QSpinBox>(groupBox_3, "sb_editLoopCount");
    label_7 = named<QLabel>(groupBox_3, "label_7");
    sb_editDelay = named<QSpinBox>(groupBox_3, "sb_editDelay");
    g3->addWidget(label_6, 0, 0);
    g3->addWidget(sb_editLoopCount, 1, 0);
    g3->addWidget(label_7, 0, 1);
    g3->addWidget(sb_editDelay, 1, 1);
    top->addWidget(groupBox_3);

    groupBox_4 = named<QGroupBox>(dialog, "groupBox_4");
    auto* g4 = new QGridLayout(groupBox_4);
    label_10 = named<QLabel>(groupBox_4, "label_10");
    sb_startTempo = named<QDoubleSpinBox>(groupBox_4, "sb_startTempo");
    // This range and value hold only until the constructor applies tempoMin..tempoMax and LoadLoop
    // sets the loop's values; with no loop, setRange clamps the 100 into the new bounds.
    sb_startTempo->setRange(0.01, 100);
    sb_startTempo->setValue(100);
    label_11 = named<QLabel>(groupBox_4, "label_11");
    sb_EndTempo = named<QDoubleSpinBox>(groupBox_4, "sb_EndTempo");
    sb_EndTempo->setRange(0.01, 100);
    sb_EndTempo->setValue(100);
    label_12 = named<QLabel>(groupBox_4, "label_12");
    sb_tempoChangePercent = named<QSpinBox>(groupBox_4, "sb_tempoChangePercent");
    chbSpeedTrainerBypass = named<QCheckBox>(groupBox_4, "chbSpeedTrainerBypass");
    // Starts checked, as a new LoopRecord has trainerBypass true.
    chbSpeedTrainerBypass->setChecked(true);
    g4->addWidget(label_10, 0, 0);
    g4->addWidget(sb_startTempo, 1, 0);
    g4->addWidget(label_11, 0, 1);
    g4->addWidget(sb_EndTempo, 1, 1);
    g4->addWidget(label_12, 2, 0);
    g4->addWidget(sb_tempoChangePercent, 3, 0);
    g4->addWidget(chbSpeedTrainerBypass, 3, 1);
    top->addWidget(groupBox_4);

    auto* buttons = new QHBoxLayout();
    pb_ok = named<QPushButton>(dialog, "pb_ok");
    pb_cancel = named<QPushButton>(dialog, "pb_cancel");
    buttons->addWidget(pb_ok);
    buttons->addWidget(pb_cancel);
    top->addLayout(buttons);

    dialog->setWindowTitle(tr("Edit loop"));
    label->setText(tr("Label:"));
    chbLoopBypass->setText(tr("Loop On"));
    groupBox->setTitle(tr("Loop position (seconds)"));
    label_2->setText(tr("Start:"));
    label_3->setText(tr("End:"));
    groupBox_2->setTitle(tr("Audio Parameters"));
    label_4->setText(tr("Key/Pitch:"));
    label_5->setText(tr("Tempo:"));
    label_8->setText(tr("EQ:"));
    label_9->setText(tr("VR:"));
    groupBox_3->setTitle(tr("Playback parameters"));
    label_6->setText(tr("Loop count:"));
    label_7->setText(tr("Delay:"));
    groupBox_4->setTitle(tr("Speed Trainer"));
    label_10->setText(tr("Start Tempo:"));
    label_11->setText(tr("End Tempo:"));
    label_12->setText(tr("% Change:"));
    chbSpeedTrainerBypass->setText(tr("ST bypass"));
    pb_ok->setText(tr("OK"));
    pb_cancel->setText(tr("Cancel"));
    // Links any dialog slot named on_<object>_<signal> to the widget of that name; OK and Cancel
    // are instead wired explicitly in the constructor.
    QMetaObject::connectSlotsByName(dialog);
}

// A base BPM of 0 is replaced by 100, so the BPM conversions in LoadLoop and OnOK never divide by
// zero; with 100 a BPM value equals a percent value.
CEditLoopDlg::CEditLoopDlg(double songLength, bool bpmMode, double baseBpm, double tempoMin, double tempoMax,
                           double tempoValue, LoopRecord* loop, QWidget* parent)
    : QDialog(parent),
      songLength(songLength),
      ui(new UiEditLoopDlg),
      loop(loop),
      baseBpm(baseBpm == 0 ? 100 : baseBpm),
      tempoMin(tempoMin),
      tempoMax(tempoMax),
      tempoValue(tempoValue),
      bpmMode(bpmMode)
{
    ui->setupUi(this);
    // With no loop, the fields keep their form defaults, and LoadLoop and OnOK return at once.
    if (!loop) {
        reject();
    } else {
        // The ranges are set before LoadLoop because setValue clamps to the current range. For
        // example, a pitch of -3.5 would show as 0 under QDoubleSpinBox's default range of
        // 0..99.99, and a count of -1 would show as 0 under QSpinBox's default.
        ui->sb_editStartPosition->setRange(0, songLength);
        ui->sb_editEndPosition->setRange(0, songLength);
        ui->sb_editPitch->setRange(-24, 24);
        // The three tempo boxes share the bounds that OnOK applies to the main tempo.
        for (QDoubleSpinBox* box : {ui->sb_editTempo, ui->sb_startTempo, ui->sb_EndTempo})
            box->setRange(tempoMin, tempoMax);
        // -1 is allowed because the record uses it for endless repeats.
        ui->sb_editLoopCount->setRange(-1, 999);
        ui->sb_editDelay->setRange(0, 60);
        // The box reads "Loop On", so it shows the inverse of bypass; OnOK inverts it back.
        ui->chbLoopBypass->setChecked(!loop->bypass);
        LoadLoop();
    }
    connect(ui->pb_ok, &QPushButton::clicked, this, &CEditLoopDlg::OnOK);
    connect(ui->pb_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

CEditLoopDlg::~CEditLoopDlg() { delete ui; }

// Fills the combo box and selects the item whose text matches the loop's preset name exactly,
// including case. findData returns -1 when no item matches, which leaves the box with no current
// item. LoadLoop does not touch this box, so this call is what selects the preset.
void CEditLoopDlg::SetEqPresetNames(const QStringList& names)
{
    presetNames = names;
    ui->cbEq->clear();
    ui->cbEq->addItems(names);
    ui->cbEq->setCurrentIndex(loop ? ui->cbEq->findData(loop->preset.name, Qt::DisplayRole, Qt::MatchCaseSensitive)
                                   : -1);
}

// Copies the loop into the fields. The label is fully selected and focused, so typing replaces it.
void CEditLoopDlg::LoadLoop()
{
    if (!loop) return;
    ui->le_editLabel->setText(loop->label);
    ui->le_editLabel->setSelection(0, -1);
    ui->le_editLabel->setFocus(Qt::OtherFocusReason);
    startField.Show(ui->sb_editStartPosition, loop->start, loop->start);
    // An end within 0.0001 s of the song's length is snapped to the length itself; for example,
    // 180.00005 becomes 180.0 for a song of 180.0 s. This writes to the record even if the dialog
    // is later cancelled.
    if (std::fabs(songLength - loop->end) < 0.0001) loop->end = songLength;
    endField.Show(ui->sb_editEndPosition, loop->end, loop->end - 0.0001);
    ui->sb_VR->setValue(loop->vocalReduction);
    // The record keeps cents, and the box shows semitones: 350 becomes 3.5.
    ui->sb_editPitch->setValue(loop->pitch / 100.0);
    // Divided by 100 in both modes: a tempoValue of 10000 shows as 100.
    ui->sb_editTempo->setValue(tempoValue / 100.0);
    ui->sb_editLoopCount->setValue(loop->count);
    ui->sb_editDelay->setValue(loop->delay);
    // The trainer values are kept in percent. In BPM mode they are shown as BPM of the base tempo:
    // with a base of 120, a trainerStart of 80 shows as 96.0.
    const double scale = bpmMode ? baseBpm / 100.0 : 1.0;
    ui->sb_startTempo->setValue(loop->trainerStart * scale);
    ui->sb_EndTempo->setValue(loop->trainerEnd * scale);
    ui->sb_tempoChangePercent->setValue(loop->trainerChange);
    ui->chbSpeedTrainerBypass->setChecked(loop->trainerBypass);
}

// Checks the start and end, then the pitch, then the tempo. On the first failure it focuses that
// field and returns, leaving the dialog open. The record is written only after every check passes,
// so a refused OK changes nothing.
void CEditLoopDlg::OnOK()
{
    if (!loop) return;
    const QString label = ui->le_editLabel->text();
    const double start = startField.Value();
    const double end = endField.Value();
    // The pitch in cents (semitones x 100), as the loop keeps it.
    const int p = int(std::lround(ui->sb_editPitch->value() * 100.0));
    const double t = ui->sb_editTempo->value();
    // Also refuses a zero-length loop, where start equals end.
    if (start >= end) {
        ui->sb_editStartPosition->setFocus(Qt::OtherFocusReason);
        return;
    }
    // ±2400 cents is ±24 semitones, the pitch box's range. lround rounds to the nearest cent:
    // 3.456 gives 346.
    if (p < -2400 || p > 2400) {
        ui->sb_editPitch->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (t < tempoMin || t > tempoMax) {
        ui->sb_editTempo->setFocus(Qt::OtherFocusReason);
        return;
    }
    loop->label = label;
    loop->start = start;
    loop->end = end;
    loop->count = ui->sb_editLoopCount->value();
    loop->delay = ui->sb_editDelay->value();
    // Inverts the "Loop On" box back into bypass.
    loop->bypass = !ui->chbLoopBypass->isChecked();
    loop->pitch = p;
    if (bpmMode) {
        // Converts BPM to percent × 100, truncating: with a base of 120, a tempo of 90 gives 7500,
        // and 100 gives 8333.
        loop->tempo = int(t * 100 / baseBpm * 100);
        // Converts to whole percent, truncating: with a base of 120, 96 BPM gives 80, and 97 gives
        // 80 as well.
        loop->trainerStart = int(ui->sb_startTempo->value() * 100 / baseBpm);
        loop->trainerEnd = int(ui->sb_EndTempo->value() * 100 / baseBpm);
    } else {
        // Converts percent to percent × 100: 87.5 gives 8750.
        loop->tempo = int(t * 100);
        loop->trainerStart = int(ui->sb_startTempo->value());
        loop->trainerEnd = int(ui->sb_EndTempo->value());
    }
    loop->vocalReduction = ui->sb_VR->value();
    // The preset is not stored in the record; callers read it through GetChosenPresetName.
    chosenPresetName = ui->cbEq->currentText();
    loop->trainerChange = ui->sb_tempoChangePercent->value();
    loop->trainerBypass = ui->chbSpeedTrainerBypass->isChecked();
    // Called only after every field has been written back.
    accept();
}
