// EQDlg: the preset list in memory and in the configuration file, and the
// Create, Delete and Update commands of the panel.
#include "eqdlg.h"

#include "eqjson.h"
#include "eqparse.h"
#include "generalfuncs.h"
#include "messageservice.h"
#include "writefailure.h"

#include <QInputDialog>
#include <QJsonDocument>
#include <QSettings>

namespace {
// True only when the user picks Yes; closing the box counts as No.
bool askYesNo(QWidget* parent, const QString& title, const QString& text)
{
    MessageRequest question;
    question.title = title;
    question.text = text;
    question.buttons = QMessageBox::Yes | QMessageBox::No;
    question.icon = QMessageBox::Question;
    return MessageService::ask(parent, question).button == QMessageBox::Yes;
}

// The configuration file kept its last good content: what the user is told
// when the presets in it could not be changed.
QString notStoredText(const QString& what, QSettings& settings)
{
    // If the folder is found to be full, that reason is shown; otherwise a generic question takes
    // its place.
    const FileWriteFailure full = FolderFullFailure(settings.fileName());
    return QStringLiteral("%1 could not be saved in the configuration file:\n\n\t%2\n\n%3")
        .arg(what, settings.fileName(),
             full.failed() ? WriteFailureReason(full) : QStringLiteral("Is the disk full, or the file write protected?"));
}
}  // namespace

void EQDlg::loadPresets(EqPresetList* target, bool toPanel)
{
    // A null target means the member list; the stored presets replace its content in stored order.
    EqPresetList& list = target ? *target : presets;
    list.clear();
    // The panel first gets an empty list, then the full one, so it drops rows that are no longer
    // stored.
    if (toPanel) sendPresetsToQml();
    for (const LV_PRESET_DATA& p : LoadStoredEqPresets(settings())) addPreset(list, p);
    if (toPanel) sendPresetListToQml();
}

bool EQDlg::savePresets(EqPresetList& list, bool copyCurrent)
{
    // Before saving, the current sliders are copied into the selected in-memory preset, unless it
    // is built in. This copy goes into presets even when list is another list.
    if (copyCurrent && currentPresetIndex >= 0 && currentPresetIndex < int(presets.size()) &&
        !presets[std::size_t(currentPresetIndex)].builtIn)
        presets[std::size_t(currentPresetIndex)].values = values;
    return SaveStoredEqPresets(settings(), list);
}

// Appends without checking for duplicates; createPreset checks names before calling it.
void EQDlg::addPreset(EqPresetList& list, const LV_PRESET_DATA& preset) { list.push_back(preset); }

int EQDlg::indexOfPreset(const EqPresetList& list, const QString& name)
{
    // Returns the first exact, case-sensitive match, or -1.
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].name == name) return int(i);
    return -1;
}

QStringList EQDlg::presetNames() const
{
    QStringList names;
    for (const LV_PRESET_DATA& p : presets) names << p.name;
    return names;
}

bool EQDlg::copyPresetByName(const QString& name, LV_PRESET_DATA* target) const
{
    const int index = indexOfPreset(presets, name);
    // Fails when the name is unknown or target is null; target is left untouched then.
    if (index < 0 || !target) return false;
    *target = presets[std::size_t(index)];
    return true;
}

void EQDlg::createPreset()
{
    // The limit counts built-in presets too.
    if (int(presets.size()) >= kMaxEqPresets) {
        showEqMessage("warning",
                      QStringLiteral("Sorry, but the maximum number of Presets has been reached (%1).").arg(kMaxEqPresets));
        return;
    }
    // Cancelling the input dialog also yields an empty name, so it counts as a cancel.
    const QString name = askPresetName ? askPresetName(this)
                                       : QInputDialog::getText(this, QStringLiteral("Input preset name"),
                                                               QStringLiteral("name:"));
    if (name.isEmpty()) return;
    // The check ignores case, so "custom" or a preset name in other capitals is refused as well.
    if ((presetNames() << "Custom" << "Reset").contains(name, Qt::CaseInsensitive)) {
        showEqMessage("information", QStringLiteral("Sorry, but the name already exists or you can't choose "
                                                    "\"Custom\" or \"Reset\".\nPlease input another name."));
        return;
    }
    if (!IsValidEqPresetName(name)) {
        showEqMessage("information", QStringLiteral("Sorry, but a preset name can't hold a double quote or a "
                                                    "control character.\nPlease input another name."));
        return;
    }
    LV_PRESET_DATA preset;
    preset.name = name;
    preset.builtIn = false;
    preset.shown = true;
    // The new preset takes the sliders as they stand.
    preset.values = values;
    // The file is changed first; the in-memory list grows only if that worked, so the two do not
    // disagree.
    const bool stored = ChangeStoredEqPresets(settings(), [&](EqPresetList& list) {
        addPreset(list, preset);
        return true;
    });
    if (!stored) {
        showEqMessage("error", notStoredText(QStringLiteral("The preset \"%1\"").arg(name), settings()));
        return;
    }
    addPreset(presets, preset);
    CurrentEqPreset.name = name;
    sendValueToQml("equalizer", "params", EqJsonAddPreset(preset, labels), false);
    // The new preset is last in memory, so it gets selected in the title and the panel.
    showPresetInTitle(int(presets.size()) - 1, true);
}

void EQDlg::deletePreset(const QString& panelText)
{
    const QString name = EqPanelTextName(panelText);
    // The name is checked against the stored list rather than the in-memory one, so a preset
    // missing from the file cannot be deleted.
    const EqPresetList stored = LoadStoredEqPresets(settings());
    const int at = indexOfPreset(stored, name);
    if (at < 0) {
        showEqMessage("warning", QStringLiteral("Sorry but a Preset is not selected, so there is nothing to Delete."));
        return;
    }
    if (stored[std::size_t(at)].builtIn) {
        showEqMessage("warning", QStringLiteral("Sorry, but this preset can not be deleted.\nDefault presets cant be deleted."));
        return;
    }
    if (!askYesNo(this, QStringLiteral("Delete the Preset?"),
                  QStringLiteral("The EQ Preset called \"%1\" will be permanently deleted.  Are you sure you want "
                                 "to delete this Preset?")
                      .arg(name)))
        return;
    // The lambda finds the name again and reports false if the entry is gone.
    const bool deleted = ChangeStoredEqPresets(settings(), [&](EqPresetList& list) {
        const int i = indexOfPreset(list, name);
        if (i < 0) return false;
        list.erase(list.begin() + i);
        return true;
    });
    if (!deleted) {
        showEqMessage("error", notStoredText(QStringLiteral("The deletion of the preset \"%1\"").arg(name), settings()));
        return;
    }
    // The in-memory copy may already be missing; the panel is told and the title cleared in any
    // case.
    const int mine = indexOfPreset(presets, name);
    if (mine >= 0) presets.erase(presets.begin() + mine);
    sendValueToQml("equalizer", "params", EqJsonDeletePreset(panelText), false);
    showPresetInTitle(-1, true);
}

void EQDlg::updatePreset(const QString& panelText)
{
    // The panel names the selected row and the row applied last; the
    // selected one is saved, after a question when they differ.
    const QString name = EqPanelTextName(panelText);
    // Text that is not JSON, or has no "applied" field, gives an empty string, and then no
    // question is asked.
    const QString applied = QJsonDocument::fromJson(panelText.toUtf8()).object().value("applied").toString();
    if (!name.isEmpty() && !applied.isEmpty() && applied != name) {
        if (!askYesNo(this, QString::fromUtf8(kProgramTitle),
                      QStringLiteral("The sliders show \"%1\" or your changes to it.\nSave them as \"%2\"?")
                          .arg(applied, name)))
            return;
    }
    // Unlike deletePreset, the lookup here uses the in-memory list.
    const int index = indexOfPreset(presets, name);
    if (index < 0) {
        showEqMessage("information", QStringLiteral("Please, select preset first!"));
        return;
    }
    if (presets[std::size_t(index)].builtIn) {
        showEqMessage("warning", QStringLiteral("Sorry, but this preset can not be modified.\nDefault presets can't be modified."));
        return;
    }
    // found tells a missing stored entry apart from a failed write.
    bool found = false;
    const bool stored = ChangeStoredEqPresets(settings(), [&](EqPresetList& list) {
        const int at = indexOfPreset(list, name);
        if (at < 0) return false;
        found = true;
        LV_PRESET_DATA& entry = list[std::size_t(at)];
        // Starts from the setting in effect, then fixes the fields that must not come from it: the
        // sliders, the row's name and the flags of a user preset.
        entry = CurrentEqPreset;
        entry.values = values;
        entry.name = name;
        entry.builtIn = false;
        entry.shown = true;
        return true;
    });
    if (!stored) {
        showEqMessage("error", notStoredText(QStringLiteral("The preset \"%1\"").arg(name), settings()));
        return;
    }
    if (!found) {
        showEqMessage("warning", QStringLiteral("Sorry, but the preset \"%1\" could not be saved: it is not in the "
                                                "stored list any more.").arg(name));
        return;
    }
    // The in-memory list is updated only after the file was written.
    currentPresetIndex = index;
    presets[std::size_t(index)].values = values;
    CurrentEqPreset.name = name;
    // Both objects carry "def" set to 0 beside every label's value for that side.
    QJsonObject left{{"def", 0}}, right{{"def", 0}};
    for (int k = 0; k < labels.size(); ++k) {
        left.insert(labels[k], values[EqSliderLeftValue(k)]);
        right.insert(labels[k], values[EqSliderRightValue(k)]);
    }
    sendValueToQml("equalizer", "params",
                   EqJsonToString(EqJsonMessage("update", EqJsonPreset(name, false, false, left, right))), false);
    // With toPanel false, no "use_preset" goes out, because the update message already carries the
    // preset.
    showPresetInTitle(index, false);
    showEqMessage("information", QStringLiteral("The presets have been saved."));
}
