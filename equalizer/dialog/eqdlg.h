// The "Professional EQ" window: the equaliser panel (the control panel's
// document in its state "EQ"), the in-memory preset list, the 64 values the
// sliders stand for and the effects on the playback stream.
//
// Every change of the setting in effect goes into CurrentEqPreset and is
// reported with presetChanged (undoAvailable true only when the window is
// hidden). GUI thread only; the effects run on the audio thread.
#pragma once

#include "eqeffects.h"
#include "eqpresetdata.h"
#include "eqstore.h"

#include <QDialog>
#include <QStringList>
#include <QVariant>
#include <array>
#include <functional>

class InteractionWithQML;
class QMenu;
class QSettings;

// The setting in effect on the playback stream.
extern LV_PRESET_DATA CurrentEqPreset;

struct EqPresetCategoryEntry {
    int category;  // 0 .. 16
    QString name;  // a built-in preset
};

bool EqPresetNameLess(const LV_PRESET_DATA& a, const LV_PRESET_DATA& b);
bool EqPresetNameGreater(const LV_PRESET_DATA& a, const LV_PRESET_DATA& b);

class EQDlg : public QDialog {
    Q_OBJECT
public:
    explicit EQDlg(QWidget* parent = nullptr, QSettings* settings = nullptr);
    ~EQDlg() override;

    // ---- effects (eqdlgeffects.cpp)
    void resetEqualizerFX(lvaudio::Handle channel, bool toPanel);
    void applyPreset(const LV_PRESET_DATA& preset);
    void applyBandGains();
    void setLeftVolume(double dB);
    void setRightVolume(double dB);
    void applyEQLevelDataForExport(lvaudio::Handle channel, const LV_PRESET_DATA& preset);

    // ---- presets (eqdlgpresets.cpp)
    void loadPresets(EqPresetList* target, bool toPanel);
    bool savePresets(EqPresetList& list, bool copyCurrent);
    static void addPreset(EqPresetList& list, const LV_PRESET_DATA& preset);
    void createPreset();
    void deletePreset(const QString& panelText);
    void updatePreset(const QString& panelText);
    bool copyPresetByName(const QString& name, LV_PRESET_DATA* target) const;
    static int indexOfPreset(const EqPresetList& list, const QString& name);
    QStringList presetNames() const;
    // Shows and hides the presets by the stored category selection.
    void applyCategories();

    // ---- panel (eqdlg.cpp)
    void showPresetInTitle(int index, bool toPanel);
    void selectPresetByName(const QString& name);
    void onBandValueChanged(const QString& label, const QString& row, const QVariant& value);
    void sendValuesToQml();
    void sendValueToQml(const QString& element, const QString& name, const QVariant& value, bool emitFlag);
    void sendPresetListToQml();
    void sendPresetsToQml();

    // Tests and the main window look at these.
    const EqPresetList& presetList() const { return presets; }
    const std::array<double, LV_PRESET_DATA::kValueCount>& currentValues() const { return values; }
    int currentIndex() const { return currentPresetIndex; }
    bool isLinked() const { return linked; }
    bool isBypassed() const { return bypassed; }
    const EqEffectSet& playbackEffects() const { return playback; }
    const EqEffectSet& exportEffects() const { return exporting; }
    InteractionWithQML* panel() const { return panelHost; }
    const std::vector<EqPresetCategoryEntry>& categoryTable() const { return categories; }
    // Runs the categories dialog (EQCategoryDlg unless a test sets its own);
    // true when it was accepted.
    std::function<bool(QWidget*)> runCategoriesDialog;
    // Asks for a new preset's name (tests answer it); empty: cancelled.
    std::function<QString(QWidget*)> askPresetName;

signals:
    void presetChanged(LV_PRESET_DATA& preset, bool undoAvailable);

public slots:
    void clickedInQML(QString element);
    void newValueInQML(QString element, QString name, QVariant value);
    void keyPressedInQML(bool pressed, int key, int modifiers);
    void mousePressedInQML(int x, int y);
    void slotAscendingClicked();
    void slotDescendingClicked();
    void slotResetClicked();
    void slotShowAllButtonClicked();
    void slotPresetShowHideClicked(bool checked);
    void slotCategoryClicked();
    void slotHelpClicked();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void buildCategoryTable();
    void buildPresetMenu();
    void buildShowHideMenu();
    void initQml();
    void reselectCurrent();
    void setShown(const QString& name, bool shown, bool onlyIfSeveral);
    void writeSide(int index, double dB, bool right);  // a value, CurrentEqPreset and its effect
    void showEqMessage(const QString& type, const QString& text);
    QSettings& settings() const;

    QSettings* settingsObject;
    EqEffectSet playback;
    EqEffectSet exporting;
    EqPresetList presets;
    QStringList labels;
    std::array<double, LV_PRESET_DATA::kValueCount> values{};
    bool linked = true;  // the window starts with one row, which drives both channels
    bool bypassed = false;
    int currentPresetIndex = -1;
    QString echoPending;  // the name of a "use_preset" whose answer is not in yet
    QString lastParams;   // the last message sent to the panel
    InteractionWithQML* panelHost = nullptr;
    QObject* panelRoot = nullptr;
    QMenu* presetMenu = nullptr;
    QMenu* showHideMenu = nullptr;
    QAction* categoryAction = nullptr;
    std::vector<EqPresetCategoryEntry> categories;
};

// The equaliser dialog's own message box ("error", "warning", "information";
// any other type shows nothing), through the program's message service.
void ShowEqMessage(QWidget* parent, const QString& type, const QString& title, const QString& text);
