/*
 * Builds the reverb dialog's form in code: four rows, each a check box, spin box and label,
 * separated by lines, with OK and Cancel below. The last accepted entries live in a function-local
 * static state: the constructor loads it, OK stores into it, and Cancel leaves it unchanged. While
 * a row is unchecked its spin box is disabled and reset to the reverb's default. reverbParameters
 * reads the widgets themselves, not the stored state, and turns checked rows into parameters.
 */
#include "changereverbdlg.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The entries last accepted in this run.
struct ReverbDialogState {
    bool inputGainOn = false;
    bool reverbMixOn = false;
    bool reverbTimeOn = false;
    bool ratioOn = false;
    double inputGain = 0.0;
    double reverbMix = 0.0;
    // These starting values equal the kDefault constants, so the first opening shows the reverb's
    // defaults.
    double reverbTime = 1000.0;
    double ratio = 0.001;
};

ReverbDialogState& State()
{
    // Created on the first call and kept for the rest of the run, so every dialog shares it.
    static ReverbDialogState state;
    return state;
}

// The reverb's own defaults, shown by a row that is switched off.
constexpr double kDefaultGain = 0.0, kDefaultMix = 0.0, kDefaultTime = 1000.0, kDefaultRatio = 0.001;

// Builds one row of check box, fixed 13-pixel gap, spin box and label; the widgets are parented to
// the dialog, and the returned layout is unparented until the caller adds it.
QHBoxLayout* Row(QDialog* dialog, const char* name, QCheckBox** check, QDoubleSpinBox** spin, QLabel** label,
                 const char* checkName, const char* spinName, const char* labelName)
{
    auto* row = new QHBoxLayout();
    row->setObjectName(QLatin1String(name));
    *check = new QCheckBox(dialog);
    (*check)->setObjectName(QLatin1String(checkName));
    row->addWidget(*check);
    row->addItem(new QSpacerItem(13, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    *spin = new QDoubleSpinBox(dialog);
    (*spin)->setObjectName(QLatin1String(spinName));
    row->addWidget(*spin);
    *label = new QLabel(dialog);
    (*label)->setObjectName(QLatin1String(labelName));
    row->addWidget(*label);
    return row;
}

QFrame* Line(QDialog* dialog, const char* name)
{
    auto* line = new QFrame(dialog);
    line->setObjectName(QLatin1String(name));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// Decimals are set before the range, so the bounds are kept at the final precision; 0.001 survives
// with 3 decimals.
void Range(QDoubleSpinBox* spin, int decimals, double low, double high)
{
    spin->setDecimals(decimals);
    spin->setRange(low, high);
}

// An unchecked row disables its field and shows the default, so a later reverbParameters never
// reads a stale value from it.
void Follow(QCheckBox* check, QDoubleSpinBox* spin, double reset)
{
    spin->setEnabled(check->isChecked());
    if (!check->isChecked()) spin->setValue(reset);
}

}  // namespace

void Ui_ChangeReverbDlg::setupUi(QDialog* dialog)
{
    // An object name the dialog already has is kept.
    if (dialog->objectName().isEmpty()) dialog->setObjectName(QStringLiteral("ChangeReverbDlg"));
    dialog->resize(350, 249);
    dialog->setMinimumSize(0, 0);
    dialog->setMaximumSize(1000, 1000);
    dialog->setFont(QFont(QStringLiteral("Arial"), 10));
    verticalLayout_2 = new QVBoxLayout(dialog);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout = new QVBoxLayout();
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    // Four rows of check box, spin box and label, separated by lines.
    QHBoxLayout** rows[] = {&horizontalLayout_2, &horizontalLayout_3, &horizontalLayout_4, &horizontalLayout_5};
    QCheckBox** checks[] = {&chkInputGain, &chkReverbMix, &chkReverbTime, &chkRatio};
    QDoubleSpinBox** spins[] = {&gainSpinBox, &mixSpinBox, &timeSpinBox, &fqRatioSpinBox};
    QLabel** labels[] = {&label, &label_2, &label_3, &label_4};
    QFrame** lines[] = {&line, &line_2, &line_3};
    static const char* const names[4][4] = {{"horizontalLayout_2", "chkInputGain", "gainSpinBox", "label"},
                                            {"horizontalLayout_3", "chkReverbMix", "mixSpinBox", "label_2"},
                                            {"horizontalLayout_4", "chkReverbTime", "timeSpinBox", "label_3"},
                                            {"horizontalLayout_5", "chkRatio", "fqRatioSpinBox", "label_4"}};
    static const char* const lineNames[3] = {"line", "line_2", "line_3"};
    for (int i = 0; i < 4; ++i) {
        *rows[i] = Row(dialog, names[i][0], checks[i], spins[i], labels[i], names[i][1], names[i][2], names[i][3]);
        verticalLayout->addLayout(*rows[i]);
        // Lines go only between rows: three for four rows.
        if (i < 3) {
            *lines[i] = Line(dialog, lineNames[i]);
            verticalLayout->addWidget(*lines[i]);
        }
    }
    verticalLayout_2->addLayout(verticalLayout, 1);

    Range(gainSpinBox, 0, -96.0, 0.0);
    Range(mixSpinBox, 0, -96.0, 0.0);
    // The spin box's initial 0 is clamped to the minimum 0.001, so time needs its default set
    // explicitly; ratio's clamped 0.001 already equals its default.
    Range(timeSpinBox, 3, 0.001, 3000.0);
    timeSpinBox->setValue(1000.0);
    Range(fqRatioSpinBox, 3, 0.001, 0.999);
    fqRatioSpinBox->setSingleStep(0.001);
    // One width for the four fields, wide enough for the longest value any
    // of them shows.
    int fieldWidth = 70;
    for (QDoubleSpinBox* spin : {gainSpinBox, mixSpinBox, timeSpinBox, fqRatioSpinBox})
        fieldWidth = std::max(fieldWidth, spin->sizeHint().width());
    for (QDoubleSpinBox* spin : {gainSpinBox, mixSpinBox, timeSpinBox, fqRatioSpinBox}) spin->setFixedWidth(fieldWidth);

    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    // Expanding spacers on both sides centre OK and Cancel.
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    okButton = new QPushButton(dialog);
    okButton->setObjectName(QStringLiteral("okButton"));
    okButton->setFont(QFont(QStringLiteral("Arial")));
    horizontalLayout->addWidget(okButton);
    cancelButton = new QPushButton(dialog);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    cancelButton->setFont(QFont(QStringLiteral("Arial")));
    horizontalLayout->addWidget(cancelButton);
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    verticalLayout_2->addLayout(horizontalLayout);

    retranslateUi(dialog);
    // Connects the on_chk*_clicked slots by object name, so renaming a check box silently unhooks
    // its slot.
    QMetaObject::connectSlotsByName(dialog);
}

void Ui_ChangeReverbDlg::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(QStringLiteral("Dialog"));
    label->setText(QStringLiteral("Input gain of signal (0 to -96dB)"));
    label_2->setText(QStringLiteral("Reverb mix (0 to -96dB)"));
    label_3->setText(QStringLiteral("Reverb time (0.001 - 3000 ms)"));
    label_4->setText(QStringLiteral("High-frequency reverb\ntime ratio (0.001 - 0.999)"));
    okButton->setText(QStringLiteral("OK"));
    cancelButton->setText(QStringLiteral("Cancel"));
}

ChangeReverbDlg::ChangeReverbDlg(QWidget* parent) : QDialog(parent), ui(new Ui_ChangeReverbDlg)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // Replaces the "Dialog" title set by retranslateUi.
    setWindowTitle(QStringLiteral("Change Reverb Parameters"));
    connect(ui->okButton, &QPushButton::clicked, this, &ChangeReverbDlg::slotOKButtonClicked);
    // Cancel rejects without touching the remembered state.
    connect(ui->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    const ReverbDialogState& s = State();
    const struct {
        QCheckBox* check;
        QDoubleSpinBox* spin;
        bool on;
        double value;
    } rows[] = {{ui->chkInputGain, ui->gainSpinBox, s.inputGainOn, s.inputGain},
                {ui->chkReverbMix, ui->mixSpinBox, s.reverbMixOn, s.reverbMix},
                {ui->chkReverbTime, ui->timeSpinBox, s.reverbTimeOn, s.reverbTime},
                {ui->chkRatio, ui->fqRatioSpinBox, s.ratioOn, s.ratio}};
    // Restores each row's check, enabled state and value from the state last accepted.
    for (const auto& row : rows) {
        row.check->setChecked(row.on);
        row.spin->setEnabled(row.on);
        row.spin->setValue(row.value);
    }
    adjustSize();
    // Fixes the dialog at its laid-out size.
    setFixedSize(size());
}

// Only the form object is deleted; its widgets belong to the dialog.
ChangeReverbDlg::~ChangeReverbDlg() { delete ui; }

void ChangeReverbDlg::on_chkInputGain_clicked() { Follow(ui->chkInputGain, ui->gainSpinBox, kDefaultGain); }
void ChangeReverbDlg::on_chkReverbMix_clicked() { Follow(ui->chkReverbMix, ui->mixSpinBox, kDefaultMix); }
void ChangeReverbDlg::on_chkReverbTime_clicked() { Follow(ui->chkReverbTime, ui->timeSpinBox, kDefaultTime); }
void ChangeReverbDlg::on_chkRatio_clicked() { Follow(ui->chkRatio, ui->fqRatioSpinBox, kDefaultRatio); }

void ChangeReverbDlg::slotOKButtonClicked()
{
    // Every value is stored, including those of unchecked rows, which Follow has reset to the
    // defaults.
    ReverbDialogState& s = State();
    s.inputGainOn = ui->chkInputGain->isChecked();
    s.reverbMixOn = ui->chkReverbMix->isChecked();
    s.reverbTimeOn = ui->chkReverbTime->isChecked();
    s.ratioOn = ui->chkRatio->isChecked();
    s.inputGain = ui->gainSpinBox->value();
    s.reverbMix = ui->mixSpinBox->value();
    s.reverbTime = ui->timeSpinBox->value();
    s.ratio = ui->fqRatioSpinBox->value();
    accept();
}

std::optional<lvaudio::ReverbParameters> ChangeReverbDlg::reverbParameters() const
{
    const bool gain = ui->chkInputGain->isChecked(), mix = ui->chkReverbMix->isChecked(),
               time = ui->chkReverbTime->isChecked(), ratio = ui->chkRatio->isChecked();
    // With no row checked, no parameters are returned; with only time checked at 1500, the result
    // is gain 0, mix 0, time 1500, ratio 0.001.
    if (!gain && !mix && !time && !ratio) return std::nullopt;
    lvaudio::ReverbParameters p;
    p.inGainDb = float(gain ? ui->gainSpinBox->value() : kDefaultGain);
    p.reverbMixDb = float(mix ? ui->mixSpinBox->value() : kDefaultMix);
    p.reverbTimeMs = float(time ? ui->timeSpinBox->value() : kDefaultTime);
    p.highFreqRtRatio = float(ratio ? ui->fqRatioSpinBox->value() : kDefaultRatio);
    return p;
}
