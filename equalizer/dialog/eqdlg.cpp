/*
 * Builds the equaliser window around the embedded panel and routes the panel's signals. Button
 * commands go to the preset code, preset picks go to selectPresetByName, and every other value
 * goes to onBandValueChanged. Both write through writeSide into values, CurrentEqPreset and the
 * playback effects. Every message to the panel passes sendValueToQml, which keeps the last
 * "params" text. showPresetInTitle and selectPresetByName share echoPending, so the panel's answer
 * to our own selection is not taken for a new pick.
 */
#include "eqdlg.h"

#include "configuration.h"
#include "eqcategorydlg.h"
#include "eqjson.h"
#include "generalfuncs.h"
#include "interactionwithqml.h"
#include "json.h"
#include "messageservice.h"

#include <QHideEvent>
#include <QMenu>
#include <QResizeEvent>

// Shared with the rest of the program; writeSide, setLeftVolume and setRightVolume keep its values
// in step with what the playback effects get.
LV_PRESET_DATA CurrentEqPreset;

namespace {
// The width is fixed; the height depends on whether one row, one linked row or two rows of sliders
// are shown (see clickedInQML).
constexpr int kWidth = 1000;
constexpr int kOneRowHeight = 270;
constexpr int kLinkedHeight = 286;
constexpr int kTwoRowHeight = 530;
}  // namespace

EQDlg::EQDlg(QWidget* parent, QSettings* settings) : QDialog(parent), settingsObject(settings)
{
    if (objectName().isEmpty()) setObjectName(QStringLiteral("EQDlg"));
    // The window starts fixed at the two-row size; initQml later lowers the minimum to one row,
    // while the maximum stays at kTwoRowHeight.
    resize(kWidth, kTwoRowHeight);
    setMinimumSize(kWidth, kTwoRowHeight);
    setMaximumSize(kWidth, kTwoRowHeight);
    setWindowTitle(QStringLiteral("Dialog"));
    buildCategoryTable();
    InitEqBandWidths();
    buildPresetMenu();
    // initQml builds the slider definitions from labels, so labels must be set before it runs.
    labels = EqSliderLabels();
    initQml();
    // Tests can replace this runner; it passes the same settings object on, so the categories
    // dialog and applyCategories use one configuration.
    runCategoriesDialog = [this](QWidget* parent) {
        EQCategoryDlg dialog(parent, settingsObject);
        return dialog.exec() == QDialog::Accepted;
    };
}

// presetMenu has no parent, so it is deleted here; showHideMenu and categoryAction belong to it.
EQDlg::~EQDlg() { delete presetMenu; }

// A null settingsObject falls back to the program's global settings.
QSettings& EQDlg::settings() const { return settingsObject ? *settingsObject : *gsettings; }

void EQDlg::initQml()
{
    LvInitPanelResources();
    panelHost = new InteractionWithQML;
    panelHost->setParent(this);
    panelHost->hide();
    panelHost->load({this, this, QStringLiteral("EQ"), QUrl(QStringLiteral("qrc:/qml/main.qml"))});
    panelRoot = panelHost->rootObject;
    setWindowTitle(QStringLiteral("Professional EQ"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // Without a root object, no panel signal reaches the dialog.
    if (panelRoot) {
        connect(panelRoot, SIGNAL(elementClicked(QString)), this, SLOT(clickedInQML(QString)));
        connect(panelRoot, SIGNAL(newValue(QString, QString, QVariant)), this,
                SLOT(newValueInQML(QString, QString, QVariant)));
        connect(panelRoot, SIGNAL(keyPressed(bool, int, int)), this, SLOT(keyPressedInQML(bool, int, int)));
        connect(panelRoot, SIGNAL(mousePressAndHold(int, int)), this, SLOT(mousePressedInQML(int, int)));
    }
    // The window shows one row first, which matches linked starting as true.
    setMinimumSize(kWidth, kOneRowHeight);
    resize(kWidth, kOneRowHeight);
    panelHost->sendValue(QStringLiteral("equalizer"), QStringLiteral("band9"), false, false);
    sendValueToQml(QStringLiteral("equalizer"), QStringLiteral("params"), EqJsonSliders(labels), false);
}

void EQDlg::sendValueToQml(const QString& element, const QString& name, const QVariant& value, bool emitFlag)
{
    // Before initQml has created the host, nothing is sent.
    if (!panelHost) return;
    if (element == QLatin1String("equalizer") && name == QLatin1String("params")) {
        // The panel handles a message when the property changes: clear it
        // first, so that a message equal to the last one is handled too.
        panelHost->sendValue(element, name, QString(), emitFlag);
        lastParams = value.toString();
    }
    panelHost->sendValue(element, name, value, emitFlag);
}

void EQDlg::sendPresetListToQml()
{
    sendValueToQml(QStringLiteral("equalizer"), QStringLiteral("params"), EqJsonPresets(presets, labels), false);
}

void EQDlg::sendPresetsToQml()
{
    QVariantMap message{{"action", "set_presets_list"}, {"data", "[]"}};
    sendValueToQml(QStringLiteral("equalizer"), QStringLiteral("params"), JsonSerializeToString(message), false);
}

void EQDlg::showPresetInTitle(int index, bool toPanel)
{
    // The index is stored even when it is out of range; -1 stands for no preset, and the title
    // then shows no name.
    currentPresetIndex = index;
    const bool listed = index >= 0 && index < int(presets.size());
    setWindowTitle(listed ? QStringLiteral("Professional EQ : %1").arg(presets[std::size_t(index)].name)
                          : QStringLiteral("Professional EQ"));
    if (!toPanel) return;
    const QString name = listed ? presets[std::size_t(index)].name : QString();
    // Marks the name so that the panel's "use_preset" answer is handled in selectPresetByName as
    // an echo rather than as a new pick.
    echoPending = name;
    sendValueToQml(QStringLiteral("equalizer"), QStringLiteral("params"), EqJsonUsePreset(name), false);
    echoPending.clear();  // the panel answers while the message is handled
}

void EQDlg::newValueInQML(QString element, QString name, QVariant value)
{
    // Create takes no argument; Delete and Update get the panel's text for the row, which the
    // preset code parses.
    if (element == QLatin1String("eq_button")) {
        if (name == QLatin1String("Create")) createPreset();
        else if (name == QLatin1String("Delete")) deletePreset(value.toString());
        else if (name == QLatin1String("Update")) updatePreset(value.toString());
    } else if (element == QLatin1String("eq_preset")) {
        // For a preset pick, the preset's name arrives in name, not in value.
        selectPresetByName(name);
    } else {
        onBandValueChanged(element, name, value);
    }
}

void EQDlg::clickedInQML(QString element)
{
    if (element == QLatin1String("eq_switcher_preamp_on")) {
        // Two rows: the left and right sliders move independently.
        linked = false;
        setMinimumSize(kWidth, kTwoRowHeight);
        resize(kWidth, kTwoRowHeight);
    } else if (element == QLatin1String("eq_switcher_preamp_off")) {
        linked = true;
        setMinimumSize(kWidth, kLinkedHeight);
        resize(kWidth, kLinkedHeight);
    } else if (element == QLatin1String("eq_switcher_bypass_on") ||
               element == QLatin1String("eq_switcher_bypass_off")) {
        // The bypass flag reaches the effects only through applyBandGains, which resends every
        // value with the new flag.
        bypassed = element.endsWith(QLatin1String("_on"));
        applyBandGains();
    }
}

// Esc closes the dialog (the panel takes the keys while it has the focus).
void EQDlg::keyPressedInQML(bool pressed, int key, int)
{
    if (pressed && key == Qt::Key_Escape) reject();
}
void EQDlg::mousePressedInQML(int, int) {}

void EQDlg::writeSide(int index, double dB, bool right)
{
    // Value layout: 0 is the left volume, 1 the right volume, 2..32 the left bands and 33..63 the
    // right bands; e.g. index 33 is right band 0 and index 2 is left band 0.
    values[std::size_t(index)] = dB;
    CurrentEqPreset.values[std::size_t(index)] = dB;
    const auto side = right ? EqEffectSet::Right : EqEffectSet::Left;
    if (index < 2) playback.setVolume(side, dB, bypassed);
    else playback.setBand(side, right ? index - 33 : index - 2, dB, bypassed);
}

void EQDlg::onBandValueChanged(const QString& label, const QString& row, const QVariant& value)
{
    // Label 0 is the volume; label i ≥ 1 maps to left value i + 1 and right value i + 32, e.g.
    // label 3 gives values 4 and 35.
    const int i = labels.indexOf(label);
    if (i < 0) return;
    bool ok = false;
    const double dB = value.toDouble(&ok);
    if (!ok) return;
    const int index = i == 0 ? 0 : i + 1;
    // Any row other than "L" counts as the right row; for label 0 that is the right volume (value
    // 1). In linked mode the volume is not mirrored.
    if (row == QLatin1String("L")) {
        writeSide(index, dB, false);
        // One row drives both channels: the band goes to the right side too.
        if (linked && index >= 2) writeSide(index + 31, dB, true);
    } else {
        writeSide(index == 0 ? 1 : index + 31, dB, true);
    }
    // Any slider move means the setting no longer matches a named preset.
    CurrentEqPreset.name = QStringLiteral("Custom");
    emit presetChanged(CurrentEqPreset, false);
}

void EQDlg::selectPresetByName(const QString& name)
{
    // An unknown name changes nothing, not even the title.
    const int index = indexOfPreset(presets, name);
    if (index < 0) return;
    const LV_PRESET_DATA& chosen = presets[std::size_t(index)];
    showPresetInTitle(index, false);
    if (!echoPending.isEmpty() && name == echoPending) {
        // The panel answers our own selection: what is applied stays; the
        // panel's sliders are put back to it where the list's values differ.
        QJsonObject left, right;
        for (int k = 0; k < labels.size(); ++k) {
            const std::size_t l = EqSliderLeftValue(k), r = EqSliderRightValue(k);
            if (chosen.values[l] != values[l] || chosen.values[r] != values[r]) {
                left.insert(labels[k], values[l]);
                right.insert(labels[k], values[r]);
            }
        }
        if (!left.isEmpty())
            sendValueToQml(QStringLiteral("equalizer"), QStringLiteral("params"), EqJsonSet(left, right), false);
        return;
    }
    // This is a real pick: only the values that differ are rewritten, and presetChanged fires only
    // when the name or some value changed.
    bool changed = false;
    if (CurrentEqPreset.name != chosen.name) {
        CurrentEqPreset.name = chosen.name;
        changed = true;
    }
    for (int i = 0; i < LV_PRESET_DATA::kValueCount; ++i) {
        const double v = chosen.values[std::size_t(i)];
        if (values[std::size_t(i)] == v) continue;
        // Index 1 and indexes 33..63 belong to the right side.
        writeSide(i, v, i == 1 || i >= 33);
        changed = true;
    }
    if (changed) emit presetChanged(CurrentEqPreset, false);
}

void EQDlg::sendValuesToQml()
{
    // Resets every value to 0 dB and applies it with true as the bypass flag; the panel then gets
    // a 0 for both rows of every label.
    values.fill(0.0);
    CurrentEqPreset.values.fill(0.0);
    playback.setAll(CurrentEqPreset, true);
    QJsonObject zeros;
    for (const QString& label : labels) zeros.insert(label, 0);
    sendValueToQml(QStringLiteral("equalizer"), QStringLiteral("params"), EqJsonSet(zeros, zeros), false);
    emit presetChanged(CurrentEqPreset, false);
}

void EQDlg::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // Keeps the window from shrinking below the current minimum, then lets the panel follow the
    // new size.
    const QSize min = minimumSize();
    if (width() < min.width() || height() < min.height())
        resize(std::max(width(), min.width()), std::max(height(), min.height()));
    if (panelHost) panelHost->fitToWindow();
}

void EQDlg::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    // Hiding is the only path that reports undoAvailable as true.
    emit presetChanged(CurrentEqPreset, true);
}

void EQDlg::showEqMessage(const QString& type, const QString& text) { ShowEqMessage(this, type, QString::fromUtf8(kProgramTitle), text); }

void ShowEqMessage(QWidget* parent, const QString& type, const QString& title, const QString& text)
{
    MessageRequest request;
    request.title = title;
    request.text = text;
    // A plain notice with only OK; the service's answer is not used.
    request.buttons = QMessageBox::Ok;
    if (type == QLatin1String("error")) request.icon = QMessageBox::Critical;
    else if (type == QLatin1String("warning")) request.icon = QMessageBox::Warning;
    else if (type == QLatin1String("information")) request.icon = QMessageBox::Information;
    else return;
    MessageService::ask(parent, request);
}
