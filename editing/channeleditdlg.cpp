// The channel edit dialog's form.
#include "channeleditdlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
// A row of a label beside a column of three radio buttons in one group.
QButtonGroup* addChoiceRow(QDialog* dialog, QVBoxLayout* column, const char* labelName, const QString& text,
                           const char* const buttons[3][2], const int widths[3], const int ids[3])
{
    // The label takes the spare width (stretch 1); the buttons stack in a column beside it.
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(text, dialog);
    label->setObjectName(labelName);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    row->addWidget(label, 1);
    auto* choices = new QVBoxLayout;
    // The group is owned by the dialog and is exclusive, so checking one button unchecks the
    // others.
    auto* group = new QButtonGroup(dialog);
    for (int i = 0; i < 3; ++i) {
        auto* button = new QRadioButton(buttons[i][1], dialog);
        button->setObjectName(buttons[i][0]);
        // A width of 0 leaves the button's own minimum.
        if (widths[i]) button->setMinimumWidth(widths[i]);
        // Ids come from the caller, so checkedId returns the enum value, not the button's place in
        // the column.
        group->addButton(button, ids[i]);
        choices->addWidget(button);
    }
    row->addLayout(choices);
    column->addLayout(row);
    return group;
}
}  // namespace

CChannelEditDlg::CChannelEditDlg(const QString& prompt, int channelPreset, QWidget* parent)
    : QDialog(parent, Qt::Tool)
{
    setObjectName("CChannelEditDlg");
    setWindowTitle("Dialog");
    setFont(QFont("Arial", 10));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    auto* label = new QLabel("Please choose how to insert the Audio:", this);
    label->setObjectName("label");
    column->addWidget(label);

    const char* const channelButtons[3][2] = {{"rbLeft", "Left"}, {"rbRight", "Right"}, {"rbBoth", "Both"}};
    const int channelWidths[3] = {100, 125, 0};
    // Ids equal the Channel values Left 0, Right 1, Both 2, which the preset below relies on
    // through preset minus one.
    const int channelIds[3] = {Left, Right, Both};
    channels = addChoiceRow(this, column, "label_2",
                            "...Mono to stereo...\nInto which destination channel do you want the source data to be "
                            "pasted?",
                            channelButtons, channelWidths, channelIds);
    // The dialog's ids follow its own scale: 0 current, 1 beginning, 2 end.
    const char* const positionButtons[3][2] = {
        {"rbBeginning", "Beginning"}, {"rbCurrentPosition", "Current Position"}, {"rbEnd", "End"}};
    const int positionWidths[3] = {0, 125, 0};
    const int positionIds[3] = {Beginning, CurrentPosition, End};
    positions = addChoiceRow(this, column, "label_3", "Where to insert:", positionButtons, positionWidths, positionIds);

    // Checked by default; it matters only for Left or Right, since Both counts as sync anyway.
    sync = new QCheckBox("Mantain Channel Sync", this);
    sync->setObjectName("cbMantainSync");
    sync->setChecked(true);
    column->addWidget(sync, 0, Qt::AlignHCenter);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("btnOk");
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("btnCancel");
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    column->addLayout(buttons);

    // The prompt replaces the "Dialog" title set above.
    setWindowTitle(prompt);
    setFixedSize(438, 280);
    channels->button(Both)->setChecked(true);
    positions->button(CurrentPosition)->setChecked(true);
    // Preset 0 locks the channel choice at Both and disables the sync box.
    if (channelPreset == 0) {
        for (QAbstractButton* b : channels->buttons()) b->setEnabled(false);
        sync->setEnabled(false);
    } else if (channelPreset >= 1 && channelPreset <= 3) {
        // Preset 1 to 3 becomes id 0 to 2, so preset 2 checks Right (id 1); any other preset keeps
        // Both.
        channels->button(channelPreset - 1)->setChecked(true);
    }
    // Connected only after the presets, so setting them ran no slot; the calls below read the
    // start state once.
    for (QAbstractButton* b : channels->buttons())
        connect(b, &QAbstractButton::toggled, this, &CChannelEditDlg::onDestinationChannelChanged);
    for (QAbstractButton* b : positions->buttons())
        connect(b, &QAbstractButton::toggled, this, &CChannelEditDlg::onDestinationPositionChanged);
    // With preset 0 the Both button is disabled, so this call leaves the sync box as it is.
    onDestinationChannelChanged(true);
    if (channelPreset == 0) sync->setEnabled(false);
    onDestinationPositionChanged(true);
    QMetaObject::connectSlotsByName(this);
}

// Both always counts as in sync, even with the box unchecked; with preset 0 the channel is Both,
// so this is true.
bool CChannelEditDlg::maintainSync() const { return sync->isChecked() || channel == Both; }

void CChannelEditDlg::onDestinationChannelChanged(bool)
{
    // toggled comes from the button being unchecked as well as the one checked, so the flag is
    // ignored and checkedId read; -1, nothing checked, falls back to Both.
    channel = channels->checkedId() < 0 ? Both : channels->checkedId();
    // The sync box is offered only for a single channel, and never while preset 0 has locked the
    // channel choice.
    if (channels->button(Both)->isEnabled()) sync->setEnabled(channel != Both);
}

void CChannelEditDlg::onDestinationPositionChanged(bool)
{
    where = positions->checkedId() < 0 ? CurrentPosition : positions->checkedId();
}

// Reached through connectSlotsByName by the btnOk and btnCancel object names.
void CChannelEditDlg::on_btnOk_clicked() { accept(); }
void CChannelEditDlg::on_btnCancel_clicked() { reject(); }
