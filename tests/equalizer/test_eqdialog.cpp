// The "Professional EQ" dialog with its real panel (offscreen): the panel's
// slots, the effects it sets, the preset commands on a configuration file of
// the test's own, and the panel's side of the messages.
#include "eqcategorydlg.h"
#include "eqdlg.h"
#include "eqjson.h"
#include "interactionwithqml.h"
#include "panelfixture.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QAbstractListModel>
#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QContextMenuEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QQuickItem>
#include <QQuickWidget>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QTest>
#include <memory>

#include "menutext.h"

// Records the panel's newValue reports as "element name value".
class PanelSpy : public QObject {
    Q_OBJECT
public:
    // Reports are appended in arrival order. Tests clear the list between steps, or read and clear
    // it through take().
    QStringList lines;
public slots:
    // value.toString() turns numbers into plain text such as "6", and passes a JSON payload
    // through as its text.
    void record(QString element, QString name, QVariant value) { lines << element + " " + name + " " + value.toString(); }
};

namespace {

// Each test gets a fresh ini file holding the built-in list, a new dialog, and an empty spy and
// change log.
class EqDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Warnings are cleared here so the check in TearDown sees only this test's warnings.
        paneltest::InstallWarningCapture();
        paneltest::CapturedWarnings().clear();
        // CurrentEqPreset is a global that the dialog writes to. Resetting it keeps one test's
        // preset from leaking into the next.
        CurrentEqPreset = LV_PRESET_DATA();
        iniPath = lvtest::MakeTempDir("eqdlg") + "/Lorvane5.ini";
        settings = std::make_unique<QSettings>(iniPath, QSettings::IniFormat);
        EqPresetList builtIns;
        for (int n = 0; n < kBuiltInEqPresetCount; ++n) builtIns.push_back(BuiltInEqPresetRecord(n));
        // The built-in list is stored before the dialog opens, so loading finds a stored list. The
        // first test expects 71 entries from it.
        ASSERT_TRUE(SaveStoredEqPresets(*settings, builtIns));
        open();
    }
    void TearDown() override
    {
        // The dialog and its QML panel are destroyed before the check, so warnings raised during
        // their teardown count too.
        dialog.reset();
        // Any warning that mentions a qrc:/ resource fails the test, and the whole log is printed.
        EXPECT_TRUE(paneltest::CapturedWarnings().filter("qrc:/").isEmpty())
            << paneltest::CapturedWarnings().join('\n').toStdString();
    }

    void open()
    {
        dialog = std::make_unique<EQDlg>(nullptr, settings.get());
        // Replacing askPresetName lets createPreset take nextName without showing an input box.
        dialog->askPresetName = [this](QWidget*) { return nextName; };
        // Each presetChanged is logged as "name undo". The bool prints as 0 or 1, for example
        // "Custom 0".
        QObject::connect(dialog.get(), &EQDlg::presetChanged, [this](LV_PRESET_DATA& p, bool undo) {
            changes << QStringLiteral("%1 %2").arg(p.name).arg(undo);
        });
        QObject* root = dialog->panel()->rootObject;
        ASSERT_NE(root, nullptr);
        // The string-based SIGNAL/SLOT form is used because the signal belongs to a QML object and
        // is found only at run time.
        QObject::connect(root, SIGNAL(newValue(QString, QString, QVariant)), &spy,
                         SLOT(record(QString, QString, QVariant)));
        dialog->loadPresets(nullptr, true);
    }

    // The layer is looked up again by object name on every use, so a panel recreated by open() is
    // always found.
    QObject* layer() { return dialog->panel()->rootObject->findChild<QObject*>("layerEQ"); }
    // Returns whatever the QML function returns, as a QVariant.
    QVariant call(const char* function, const QVariant& a = {}, const QVariant& b = {}, const QVariant& c = {})
    {
        QVariant result;
        // The number of arguments passed depends on the last argument that is not null. A null in
        // the middle is still passed on. A QVariant holding 0 is not null, so call("setValue", 0,
        // ...) passes the index 0.
        if (!c.isNull())
            QMetaObject::invokeMethod(layer(), function, Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, a),
                                      Q_ARG(QVariant, b), Q_ARG(QVariant, c));
        else if (!b.isNull())
            QMetaObject::invokeMethod(layer(), function, Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, a),
                                      Q_ARG(QVariant, b));
        else if (!a.isNull())
            QMetaObject::invokeMethod(layer(), function, Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, a));
        else
            QMetaObject::invokeMethod(layer(), function, Q_RETURN_ARG(QVariant, result));
        return result;
    }
    QObject* model(const char* name) { return layer()->property(name).value<QObject*>(); }
    // Roles are looked up by name through roleNames(). The row named by label gives the value of
    // role row ("L" or "R"). If no label matches, an invalid QVariant is returned.
    QVariant sliderValue(const QString& label, const char* row)
    {
        auto* m = qobject_cast<QAbstractListModel*>(model("sliders"));
        // key() returns the role number for a role name, so the roles need not be known in
        // advance.
        const int nameRole = m->roleNames().key("name"), rowRole = m->roleNames().key(row);
        for (int i = 0; i < m->rowCount(); ++i)
            if (m->data(m->index(i), nameRole).toString() == label) return m->data(m->index(i), rowRole);
        return {};
    }
    // The last message the dialog sent to the panel, read as the text of the equalizer_params
    // property.
    QString lastMessage() { return dialog->panel()->paramObject->property("equalizer_params").toString(); }
    // The effect gains here are half the slider's dB values, as the tests below show (−12 dB gives
    // −6).
    float band(EqEffectSet::Side side, int b) { return dialog->playbackEffects().bandGainDb(side, b); }
    float volume(EqEffectSet::Side side) { return dialog->playbackEffects().volumeFactor(side); }
    QStringList take()
    {
        // Panel reports come before presetChanged lines, which fixes the order the expectations
        // use.
        QStringList all = spy.lines + changes;
        spy.lines.clear();
        changes.clear();
        return all;
    }

    QString iniPath;
    std::unique_ptr<QSettings> settings;
    std::unique_ptr<EQDlg> dialog;
    QString nextName;
    QStringList changes;
    PanelSpy spy;
};

}  // namespace

TEST_F(EqDialogTest, StartsWithOneLinkedRowAndTheStoredList)
{
    EXPECT_EQ(dialog->windowTitle(), "Professional EQ");
    EXPECT_EQ(dialog->size(), QSize(1000, 270));
    EXPECT_EQ(dialog->minimumSize(), QSize(1000, 270));
    EXPECT_EQ(dialog->maximumSize(), QSize(1000, 530));
    EXPECT_TRUE(dialog->isLinked()) << "one row drives both channels";
    EXPECT_FALSE(dialog->isBypassed());
    // −1 means no preset is selected when the dialog opens.
    EXPECT_EQ(dialog->currentIndex(), -1);
    EXPECT_EQ(dialog->presetList().size(), 71u);
    EXPECT_EQ(model("sliders")->property("count").toInt(), 32);
    EXPECT_EQ(model("presets")->property("count").toInt(), 71);
    EXPECT_EQ(dialog->categoryTable().size(), 71u);
    for (const EqPresetCategoryEntry& e : dialog->categoryTable())
        EXPECT_GE(EQDlg::indexOfPreset(dialog->presetList(), e.name), 0) << e.name.toStdString();
    // Lookup is by exact name. "Flat" is a stored preset, but "flat" is not found.
    EXPECT_EQ(EQDlg::indexOfPreset(dialog->presetList(), "flat"), -1);
    LV_PRESET_DATA kept;
    kept.name = "Mine";
    EXPECT_FALSE(dialog->copyPresetByName("No such", &kept));
    // A failed lookup leaves the out-parameter as it was.
    EXPECT_EQ(kept.name, "Mine");
}

TEST_F(EqDialogTest, SliderMovesSetValuesEffectsAndTheCurrentPreset)
{
    dialog->clickedInQML("eq_switcher_preamp_on");  // two rows: sides separately
    EXPECT_FALSE(dialog->isLinked());
    EXPECT_EQ(dialog->size(), QSize(1000, 530));
    take();
    // The index maps into the 64 stored values: 0 and 1 are the left and right volume, 2 + band is
    // a left band, and 33 + band is a right band. For example, 1K is band 17, so left is at 19 and
    // right at 50.
    struct {
        QString label, row;
        double dB;
        int index;
    } cases[] = {{"1K", "L", -12, 19}, {"1K", "R", 4, 50}, {"All", "R", -6, 1}, {"All", "L", -3, 0},
                 {"20", "L", 30, 2},  {"16K", "R", -60, 62}, {"20K", "R", -60, 63}};
    for (const auto& c : cases) {
        dialog->newValueInQML(c.label, c.row, c.dB);
        // Each move updates both the dialog's values and the global current preset.
        EXPECT_EQ(dialog->currentValues()[std::size_t(c.index)], c.dB) << c.label.toStdString();
        EXPECT_EQ(CurrentEqPreset.values[std::size_t(c.index)], c.dB);
        // A slider move reports only a "Custom" change without undo. The panel does not echo it
        // back.
        EXPECT_EQ(take(), QStringList{"Custom 0"});
    }
    // Band 17 (1K): left −12 dB and right 4 dB on the sliders become −6 and 2 in the effect.
    EXPECT_EQ(band(EqEffectSet::Left, 17), -6.0f);
    EXPECT_EQ(band(EqEffectSet::Right, 17), 2.0f);
    // −6 dB gives 10^(−6/20) ≈ 0.501, and −3 dB gives ≈ 0.708.
    EXPECT_NEAR(volume(EqEffectSet::Right), 0.501f, 0.001f);
    EXPECT_NEAR(volume(EqEffectSet::Left), 0.708f, 0.001f);
    // −60 dB on the 16K slider would be −30 at half gain, but the effect limits it to −15.
    EXPECT_EQ(band(EqEffectSet::Right, 29), -15.0f) << "limited to the effect's range";
    EXPECT_EQ(band(EqEffectSet::Right, 30), 0.0f) << "20 kHz lies above 0.45 x 44.1 kHz";
    EXPECT_EQ(dialog->windowTitle(), "Professional EQ");

    dialog->clickedInQML("eq_switcher_preamp_off");  // one row: a band's L goes right too
    EXPECT_TRUE(dialog->isLinked());
    EXPECT_EQ(dialog->size(), QSize(1000, 286));
    // With one row, an L move also writes the right band's slot 50.
    dialog->newValueInQML("1K", "L", 8);
    EXPECT_EQ(dialog->currentValues()[50], 8.0);
    dialog->newValueInQML("All", "L", -1);
    // Index 1 keeps the −6 set earlier for the right side.
    EXPECT_EQ(dialog->currentValues()[1], -6.0) << "the volume never crosses sides";
    // An unknown label and a value that is not a number are both ignored. Index 19 keeps the 8
    // from the linked move.
    dialog->newValueInQML("nope", "L", 3);
    dialog->newValueInQML("1K", "L", "not a number");
    EXPECT_EQ(dialog->currentValues()[19], 8.0);
}

TEST_F(EqDialogTest, ApplyingPresetsTouchesOnlyWhatDiffers)
{
    // changeCount counts calls that change the effect. Applying a preset equal in all values must
    // not add to it.
    const long calls = dialog->playbackEffects().changeCount();
    dialog->applyPreset(LV_PRESET_DATA());  // equal in all 64 values
    EXPECT_EQ(dialog->playbackEffects().changeCount(), calls);
    EXPECT_TRUE(take().isEmpty());

    LV_PRESET_DATA custom;
    custom.name = "Custom";
    // Index 33 + 5 = 38 is right band 5. No other value differs, so exactly one effect call is
    // expected.
    custom.values[33 + 5] = -8;  // right band 5 (63 Hz)
    const QString before = lastMessage();
    dialog->applyPreset(custom);
    EXPECT_EQ(dialog->playbackEffects().changeCount(), calls + 1);
    // The slider's −8 becomes −4 in the effect. The left band is untouched.
    EXPECT_EQ(band(EqEffectSet::Right, 5), -4.0f);
    EXPECT_EQ(band(EqEffectSet::Left, 5), 0.0f);
    // The message carries only the changed label, with both its left and right values.
    EXPECT_EQ(lastMessage(), EqJsonSet({{"63", 0}}, {{"63", -8}}));
    EXPECT_EQ(sliderValue("63", "R").toInt(), -8);
    EXPECT_EQ(dialog->windowTitle(), "Professional EQ");
    EXPECT_EQ(CurrentEqPreset.name, "Custom");
    EXPECT_EQ(take(), QStringList{"Custom 0"});

    const LV_PRESET_DATA all10 = BuiltInEqPresetRecord(3);
    dialog->applyPreset(all10);
    for (int b = 0; b < 31; ++b) {
        // Every band but band 30 becomes −5, which is half of −10.
        const float expected = b < 30 ? -5.0f : 0.0f;  // 20 kHz stays neutral at 44.1 kHz
        EXPECT_EQ(band(EqEffectSet::Left, b), expected) << b;
        EXPECT_EQ(band(EqEffectSet::Right, b), expected) << b;
    }
    // The volume factor stays at unity, so here the preset reaches only the bands.
    EXPECT_EQ(volume(EqEffectSet::Left), 1.0f);
    EXPECT_EQ(dialog->windowTitle(), "Professional EQ : All -10db");
    EXPECT_EQ(CurrentEqPreset.name, "All -10db") << "the name comes with the values";
    // The panel echoes the selection as an eq_preset report. That echo must not apply the preset a
    // second time.
    EXPECT_EQ(take(), (QStringList{"eq_preset All -10db 0", "All -10db 0"}))
        << "the panel's echo re-applies nothing";
}

TEST_F(EqDialogTest, EchoOfTheProgramsSelectionKeepsTheAppliedValues)
{
    // A built-in preset with one value changed. What is applied and shown must be the changed
    // value, not the stored one.
    LV_PRESET_DATA loop = BuiltInEqPresetRecord(59);  // "Rock Bass +" as a loop carries it, changed
    loop.values[19] = -20;
    dialog->applyPreset(loop);
    EXPECT_EQ(dialog->currentValues()[19], -20.0);
    EXPECT_EQ(CurrentEqPreset.values[19], -20.0);
    // −20 on the slider at 1K left is −10 in the effect.
    EXPECT_EQ(band(EqEffectSet::Left, 17), -10.0f);
    EXPECT_EQ(sliderValue("1K", "L").toInt(), -20) << "the panel shows what is applied";
    EXPECT_EQ(dialog->windowTitle(), "Professional EQ : Rock Bass +");
}

TEST_F(EqDialogTest, BypassKeepsValuesAndNeutralisesEffects)
{
    // While bypassed, values are still stored but the effects stay neutral. Turning bypass off
    // applies the stored values.
    dialog->clickedInQML("eq_switcher_bypass_on");
    dialog->applyPreset(BuiltInEqPresetRecord(1));  // All +5db
    EXPECT_EQ(dialog->currentValues()[10], 5.0);
    EXPECT_EQ(CurrentEqPreset.values[10], 5.0);
    EXPECT_EQ(band(EqEffectSet::Left, 8), 0.0f);
    dialog->newValueInQML("All", "L", -20);
    EXPECT_EQ(volume(EqEffectSet::Left), 1.0f);
    dialog->clickedInQML("eq_switcher_bypass_off");
    // 5 dB on the slider is 2.5 in the effect, and −20 dB on the volume is 10^(−1) = 0.1.
    EXPECT_EQ(band(EqEffectSet::Left, 8), 2.5f);
    EXPECT_NEAR(volume(EqEffectSet::Left), 0.1f, 1e-4);
    // Rendering while bypassed renders flat.
    dialog->clickedInQML("eq_switcher_bypass_on");
    // The export effect set follows the bypass state at the moment of rendering.
    dialog->applyEQLevelDataForExport(0, BuiltInEqPresetRecord(3));
    EXPECT_EQ(dialog->exportEffects().bandGainDb(EqEffectSet::Left, 4), 0.0f);
    dialog->clickedInQML("eq_switcher_bypass_off");
    dialog->applyEQLevelDataForExport(0, BuiltInEqPresetRecord(3));
    EXPECT_EQ(dialog->exportEffects().bandGainDb(EqEffectSet::Left, 4), -5.0f);
}

TEST_F(EqDialogTest, CreateRefusesTakenAndBadNamesAndAppends)
{
    lvtest::MessageRecorder boxes;
    struct {
        QString name;
        bool created;
    } cases[] = {{"flat", false}, {"custom", false}, {"RESET", false}, {"Say \"hi\"", false}, {"", false},
                 {QStringLiteral("Mein Bass ü"), true}};
    for (const auto& c : cases) {
        nextName = c.name;
        const std::size_t before = dialog->presetList().size();
        dialog->createPreset();
        EXPECT_EQ(dialog->presetList().size(), before + (c.created ? 1 : 0)) << c.name.toStdString();
    }
    EXPECT_EQ(boxes.requests().size(), 4u);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Professional EQ : Mein Bass ü"));
    EXPECT_EQ(CurrentEqPreset.name, QStringLiteral("Mein Bass ü"));
    // Reopening from the same settings shows that the new preset was stored at the end of the
    // list.
    open();  // a restart finds it at the end
    EXPECT_EQ(dialog->presetList().back().name, QStringLiteral("Mein Bass ü"));
    EXPECT_EQ(model("presets")->property("count").toInt(), 72);

    // Fills up with the names P72 to P99 until the list holds 100 presets.
    while (dialog->presetList().size() < 100) {
        nextName = QStringLiteral("P%1").arg(dialog->presetList().size());
        dialog->createPreset();
    }
    EXPECT_EQ(dialog->presetList().size(), 100u) << "the 100th can be made";
    boxes.clear();
    nextName = "One too many";
    // Once the list holds 100, a further create is refused with a message.
    dialog->createPreset();
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(boxes.requests()[0].text, "Sorry, but the maximum number of Presets has been reached (100).");
}

TEST_F(EqDialogTest, DeleteAndUpdateFollowTheStoredList)
{
    nextName = "Mine";
    dialog->createPreset();
    {
        // Answers No to the confirmation, so the preset stays and the list keeps 72 entries.
        lvtest::MessageRecorder no([](const MessageRequest&) { return MessageAnswer{QMessageBox::No, false}; });
        dialog->deletePreset(R"({"name":"Mine"})");
        EXPECT_EQ(dialog->presetList().size(), 72u);
    }
    lvtest::MessageRecorder boxes;
    dialog->deletePreset(R"({"name":"Flat"})");
    // Text that is not JSON is treated as no selection.
    dialog->deletePreset("garbage");
    ASSERT_EQ(boxes.requests().size(), 2u);
    EXPECT_EQ(boxes.requests()[0].text, "Sorry, but this preset can not be deleted.\nDefault presets cant be deleted.");
    EXPECT_EQ(boxes.requests()[1].text, "Sorry but a Preset is not selected, so there is nothing to Delete.");

    // Update saves the dialog's values into the user preset.
    boxes.clear();
    // 2K is band 20, so its left value sits at index 2 + 20 = 22.
    dialog->newValueInQML("2K", "L", -9);
    // selected and applied are both "Mine", so the values are saved without a question.
    dialog->updatePreset(R"({"name":"Mine","applied":"Mine","values":{}})");
    EXPECT_EQ(LoadStoredEqPresets(*settings).back().values[22], -9.0);
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(boxes.requests()[0].text, "The presets have been saved.");
    // A built-in, a name not in the list, and a preset another window removed.
    boxes.clear();
    dialog->updatePreset(R"({"name":"Flat"})");
    dialog->updatePreset(R"({"name":"Nobody"})");
    // A stored list holding only Flat, as if another window had removed "Mine". The update below
    // must not report success and must not write it back.
    SaveStoredEqPresets(*settings, {BuiltInEqPresetRecord(0)});
    dialog->updatePreset(R"({"name":"Mine"})");
    ASSERT_EQ(boxes.requests().size(), 3u);
    EXPECT_EQ(boxes.requests()[0].text, "Sorry, but this preset can not be modified.\nDefault presets can't be modified.");
    EXPECT_EQ(boxes.requests()[1].text, "Please, select preset first!");
    EXPECT_NE(boxes.requests()[2].text, "The presets have been saved.") << "a failure is not reported as success";
    EXPECT_EQ(LoadStoredEqPresets(*settings).size(), 1u);

    // Confirmed delete of the user preset.
    SaveStoredEqPresets(*settings, dialog->presetList());
    boxes.clear();
    dialog->deletePreset(R"({"name":"Mine"})");
    // The recorder's default answer lets the deletion go ahead after the single question.
    EXPECT_EQ(boxes.requests().size(), 1u);  // the question
    EXPECT_EQ(dialog->presetList().size(), 71u);
    EXPECT_EQ(LoadStoredEqPresets(*settings).size(), 71u);
    EXPECT_EQ(dialog->windowTitle(), "Professional EQ");
}

TEST_F(EqDialogTest, UpdateAsksWhenTheSelectedRowIsNotTheAppliedOne)
{
    nextName = "Mine";
    dialog->createPreset();
    dialog->newValueInQML("2K", "L", -4);
    // Answers No when the box offers No, and Ok otherwise.
    lvtest::MessageRecorder no([](const MessageRequest& r) {
        return MessageAnswer{r.buttons & QMessageBox::No ? int(QMessageBox::No) : int(QMessageBox::Ok), false};
    });
    // The selected row "Mine" differs from the applied "Flat", so the dialog asks before saving.
    dialog->updatePreset(R"({"name":"Mine","applied":"Flat","values":{}})");
    ASSERT_EQ(no.requests().size(), 1u);
    EXPECT_TRUE(no.requests()[0].text.contains("Save them as \"Mine\"?"));
    EXPECT_EQ(LoadStoredEqPresets(*settings).back().values[22], 0.0) << "answered No: nothing saved";
}

TEST_F(EqDialogTest, SortShowHideAndCategories)
{
    nextName = "abc";
    dialog->createPreset();
    nextName = "Zed";
    dialog->createPreset();
    dialog->slotAscendingClicked();
    const QStringList names = dialog->presetNames();
    // Zed comes before abc, which fits ordering by character code, where upper case sorts first.
    EXPECT_LT(names.indexOf("Zed"), names.indexOf("abc"));
    EXPECT_EQ(dialog->windowTitle(), "Professional EQ : Zed") << "the current preset stays selected";
    dialog->slotDescendingClicked();
    EXPECT_EQ(dialog->presetNames().first(), "abc");
    // Reset puts the list back in stored order, with Flat first.
    dialog->slotResetClicked();
    EXPECT_EQ(dialog->presetNames().first(), "Flat");
    // Index 71 still holds "abc", the first preset created, so the order in storage never changed.
    EXPECT_EQ(LoadStoredEqPresets(*settings)[71].name, "abc") << "sorting is never stored";

    QCheckBox box("Rock Bass +");
    QObject::connect(&box, &QCheckBox::clicked, dialog.get(), &EQDlg::slotPresetShowHideClicked);
    box.setChecked(true);
    // The box starts checked, so this click unchecks it. The slot hides the preset named by the
    // box text.
    box.click();  // now unchecked: hidden
    EXPECT_FALSE(dialog->presetList()[59].shown);
    EXPECT_FALSE(LoadStoredEqPresets(*settings)[59].shown);
    dialog->slotShowAllButtonClicked();
    EXPECT_TRUE(LoadStoredEqPresets(*settings)[59].shown);

    // One flag per category. Clearing the last flag leaves exactly the built-ins shown, which
    // makes the last category the user's own presets.
    settings->setValue("EQProCategories/CategoriesPicked", "111111111111111110");
    dialog->applyCategories();
    for (const LV_PRESET_DATA& p : LoadStoredEqPresets(*settings)) EXPECT_EQ(p.shown, p.builtIn) << p.name.toStdString();
    // Clearing only the first flag hides Flat and shows the user preset again.
    settings->setValue("EQProCategories/CategoriesPicked", "011111111111111111");
    dialog->applyCategories();
    EXPECT_FALSE(dialog->presetList()[0].shown);  // Flat is "Basic"
    EXPECT_TRUE(dialog->presetList()[71].shown);
}

TEST_F(EqDialogTest, ContextMenuOnlyOverThePresetList)
{
    dialog->show();
    QMenu* menu = dialog->findChild<QMenu*>();
    struct {
        QPoint at;
        bool opens;
    } cases[] = {{{100, 100}, false}, {{789, 100}, false}, {{800, 31}, false}, {{800, 100}, true}, {{974, 201}, true}};
    for (const auto& c : cases) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, c.at, dialog->mapToGlobal(c.at));
        QApplication::sendEvent(dialog.get(), &event);
        QWidget* popup = QApplication::activePopupWidget();
        EXPECT_EQ(popup != nullptr, c.opens) << c.at.x() << "," << c.at.y();
        // Each popup is closed so the next event is checked on its own.
        if (popup) popup->close();
    }
    Q_UNUSED(menu);
    take();
    dialog->hide();
    // Hiding the dialog reports the current preset, Flat, with undo set.
    EXPECT_EQ(take(), QStringList{"Flat 1"}) << "hiding reports with undo";
}

TEST_F(EqDialogTest, PanelReportsAndRepeatedMessages)
{
    // One row: an L band move reports L then R; "All" only L.
    take();
    // Panel index 18 is 1K, one more than its band number, because index 0 is "All".
    call("setValue", 18, "L", 6);
    EXPECT_EQ(spy.lines, (QStringList{"1K L 6", "1K R 6"}));
    spy.lines.clear();
    call("setValue", 0, "L", -3);
    EXPECT_EQ(spy.lines, QStringList{"All L -3"});
    // Two rows: only L.
    dialog->panel()->paramObject->setProperty("equalizer_preamp", true);
    spy.lines.clear();
    call("setValue", 18, "L", 2);
    EXPECT_EQ(spy.lines, QStringList{"1K L 2"});
    // A reset to flat after the user moved sliders moves them back, also when
    // the message equals the previous one.
    dialog->sendValuesToQml();
    // The slider moves away, and the same flat message is sent again. The slider must still move
    // back to 0.
    call("setValue", 18, "L", 9);
    dialog->sendValuesToQml();
    EXPECT_EQ(sliderValue("1K", "L").toInt(), 0);
    EXPECT_EQ(dialog->currentValues()[19], 0.0);

    // Create on a flat panel sends all 32 labels as [L, R].
    spy.lines.clear();
    call("button", "Create");
    ASSERT_EQ(spy.lines.size(), 1);
    // Everything after the second space is the JSON payload of the report.
    const QString text = spy.lines[0].section(' ', 2);
    const QJsonObject created = QJsonDocument::fromJson(text.toUtf8()).object();
    EXPECT_EQ(created.size(), 32);
    // Each of the 32 labels maps to a [left, right] pair.
    EXPECT_EQ(created.value("All").toArray(), (QJsonArray{0, 0}));
    // Delete and Update with no selected row send nothing; a click on a
    // selected row applies it and leaves nothing selected.
    spy.lines.clear();
    call("button", "Delete");
    call("button", "Update");
    EXPECT_TRUE(spy.lines.isEmpty());
    call("clickPreset", 3);
    EXPECT_EQ(call("selectedPreset").toInt(), 3);
    // Clicking a row that is already selected applies it and clears the selection.
    call("clickPreset", 3);
    EXPECT_EQ(call("selectedPreset").toInt(), -1);
    spy.lines.clear();
    call("button", "Delete");
    EXPECT_TRUE(spy.lines.isEmpty());
    // "use_preset" with "" clears the selection; "presets" with [] keeps the list.
    call("clickPreset", 2);
    // An empty preset name clears the selection.
    dialog->sendValueToQml("equalizer", "params", EqJsonUsePreset(""), false);
    EXPECT_EQ(call("selectedPreset").toInt(), -1);
    // An empty data array leaves the 71 entries as they were.
    dialog->sendValueToQml("equalizer", "params", R"({"action":"presets","data":[]})", false);
    EXPECT_EQ(model("presets")->property("count").toInt(), 71);
    // "set" with only L "All" moves only that slider and reports nothing.
    spy.lines.clear();
    // A message sent to the panel moves its slider but is not reported back.
    dialog->sendValueToQml("equalizer", "params", EqJsonSet({{"All", -3}}, {}), false);
    EXPECT_EQ(sliderValue("All", "L").toInt(), -3);
    EXPECT_TRUE(spy.lines.isEmpty());
}

TEST_F(EqDialogTest, ClicksOnTheSwitchesAndButtons)
{
    dialog->show();
    QQuickWidget* surface = dialog->panel()->surface();
    // Clicks the centre of the named QML item in scene coordinates. The short wait lets the panel
    // handle the click before the checks.
    auto clickItem = [&](const QString& name) {
        QQuickItem* item = paneltest::FindItem(qobject_cast<QQuickItem*>(dialog->panel()->rootObject), name);
        ASSERT_NE(item, nullptr) << name.toStdString();
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(surface, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
        QTest::qWait(20);
    };
    clickItem("eq_switcher_preamp");
    EXPECT_FALSE(dialog->isLinked());
    EXPECT_EQ(dialog->height(), 530);
    clickItem("eq_switcher_preamp");
    EXPECT_TRUE(dialog->isLinked());
    EXPECT_EQ(dialog->height(), 286);
    clickItem("eq_switcher_bypass");
    EXPECT_TRUE(dialog->isBypassed());
    clickItem("eq_switcher_bypass");
    EXPECT_FALSE(dialog->isBypassed());
    lvtest::MessageRecorder boxes;
    nextName = "Clicked";
    clickItem("eq_button_Create");
    EXPECT_EQ(dialog->presetList().back().name, "Clicked");
    EXPECT_EQ(dialog->windowTitle(), "Professional EQ : Clicked");
    // The new preset is still selected after Create, so Delete asks once and removes it.
    clickItem("eq_button_Delete");  // the new preset is the selected row
    EXPECT_EQ(EQDlg::indexOfPreset(dialog->presetList(), "Clicked"), -1);
    EXPECT_EQ(boxes.requests().size(), 1u) << "the question before deleting";

    // A right click on a column sets it from the click height (its top: +30)
    // and switches placement on for the row; a second right click ends it.
    QQuickItem* column = paneltest::FindItem(qobject_cast<QQuickItem*>(dialog->panel()->rootObject), "eq_slider_L_1K");
    ASSERT_NE(column, nullptr);
    spy.lines.clear();
    // The click lands 1 px below the column's top, and 29 is expected.
    QTest::mouseClick(surface, Qt::RightButton, Qt::NoModifier, column->mapToScene(QPointF(column->width() / 2, 1)).toPoint());
    EXPECT_EQ(spy.lines.value(0), "1K L 29");
    EXPECT_EQ(layer()->property("placing").toString(), "L");
    QTest::mouseClick(surface, Qt::RightButton, Qt::NoModifier, column->mapToScene(QPointF(column->width() / 2, 1)).toPoint());
    // A second right click ends placement, leaving placing empty.
    EXPECT_EQ(layer()->property("placing").toString(), "");
}

TEST_F(EqDialogTest, GatheredSlidersFollowTheArrowKeys)
{
    call("setValue", 18, "L", 4);
    dialog->panel()->paramObject->setProperty("equalizer_preamp", true);
    // Panel indices 18 and 6 are 1K left and 63 right.
    call("gather", 18, "L");
    call("gather", 6, "R");
    EXPECT_EQ(dialog->panel()->paramObject->property("equalizer_getheredItems").toInt(), 2);
    spy.lines.clear();
    QObject* root = dialog->panel()->rootObject;
    // One Key_Up press raises every gathered slider by 1: 4 to 5 and 0 to 1, stored at indices 19
    // and 38.
    QMetaObject::invokeMethod(root, "keysProcessing", Q_ARG(QVariant, true), Q_ARG(QVariant, int(Qt::Key_Up)),
                              Q_ARG(QVariant, 0));
    EXPECT_EQ(spy.lines, (QStringList{"1K L 5", "63 R 1"}));
    EXPECT_EQ(dialog->currentValues()[19], 5.0);
    EXPECT_EQ(dialog->currentValues()[38], 1.0);
    call("clearGathered");
    EXPECT_EQ(dialog->panel()->paramObject->property("equalizer_getheredItems").toInt(), 0);
    spy.lines.clear();
    QMetaObject::invokeMethod(root, "keysProcessing", Q_ARG(QVariant, true), Q_ARG(QVariant, int(Qt::Key_Down)),
                              Q_ARG(QVariant, 0));
    // After clearing the gathered sliders, a Key_Down must not move 1K L.
    EXPECT_TRUE(spy.lines.filter(" L ").isEmpty());
}

// Pictures of the window for a look (LV_SCREENSHOT_DIR, else the test's HOME):
// one row with a preset applied, two rows with a selection, bypassed.
TEST_F(EqDialogTest, Screenshots)
{
    // The directory is created even when it came from the environment.
    QString dir = qEnvironmentVariable("LV_SCREENSHOT_DIR");
    if (dir.isEmpty()) dir = lvtest::MakeTempDir("shots");
    QDir().mkpath(dir);
    dialog->show();
    dialog->applyPreset(BuiltInEqPresetRecord(11));  // Acoustic Guitar -
    auto shoot = [&](const QString& name) {
        // The wait lets the panel render before the framebuffer is grabbed.
        QTest::qWait(50);
        const QImage image = dialog->panel()->surface()->grabFramebuffer();
        EXPECT_FALSE(image.isNull());
        EXPECT_EQ(image.width(), 1000);
        EXPECT_TRUE(image.save(dir + "/" + name + ".png")) << name.toStdString();
    };
    shoot("eq_one_row");
    dialog->panel()->paramObject->setProperty("equalizer_preamp", true);
    dialog->clickedInQML("eq_switcher_preamp_on");
    dialog->newValueInQML("1K", "R", 12);
    dialog->sendValueToQml("equalizer", "params", EqJsonSet({}, {{"1K", 12}}), false);
    shoot("eq_two_rows");
    dialog->panel()->paramObject->setProperty("equalizer_bypass", true);
    dialog->clickedInQML("eq_switcher_bypass_on");
    shoot("eq_bypassed");
}

namespace {
// Answers the categories dialog the next "Category..." opens: presses the
// given buttons (object names) in order; the last one closes it.
void AnswerCategoriesDialog(const QStringList& buttons)
{
    // Polls every 10 ms until an EQCategoryDlg is the active modal widget. It then stops,
    // schedules its own deletion and presses the buttons. It must be started before the dialog
    // opens, because the presses run inside that dialog's event loop. A name matching neither a
    // button nor a box is skipped.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, buttons] {
        auto* shown = qobject_cast<EQCategoryDlg*>(QApplication::activeModalWidget());
        if (!shown) return;
        poll->stop();
        poll->deleteLater();
        for (const QString& name : buttons) {
            if (auto* button = shown->findChild<QPushButton*>(name)) button->click();
            else if (auto* box = shown->findChild<QCheckBox*>(name)) box->click();
        }
    });
    poll->start(10);
}
}  // namespace

TEST_F(EqDialogTest, CategoryCommandShowsAndHidesByTheChosenCategories)
{
    nextName = "Mine";
    dialog->createPreset();
    ASSERT_EQ(dialog->presetList().size(), 72u);
    // The menu's "Category..." is there to be chosen.
    QContextMenuEvent event(QContextMenuEvent::Mouse, {800, 100}, dialog->mapToGlobal(QPoint(800, 100)));
    QApplication::sendEvent(dialog.get(), &event);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    QAction* category = nullptr;
    for (QAction* a : menu->actions())
        if (lvtest::MenuText(a) == "Category...") category = a;
    ASSERT_NE(category, nullptr);
    EXPECT_TRUE(category->isEnabled());
    menu->close();

    auto shownNames = [](const EqPresetList& list) {
        QStringList names;
        for (const LV_PRESET_DATA& p : list)
            if (p.shown) names << p.name;
        return names;
    };
    struct Row {
        const char* name;
        QStringList buttons;
        // The count of presets shown in memory after the row's buttons are pressed.
        int shownInMemory;  // -1: as before
        bool mineShown;
    } rows[] = {
        {"custom off", {"chkCustom", "btnOk"}, 71, false},
        {"none, cancelled", {"btnCheckNone", "btnCancel"}, -1, false},
        {"guitar only", {"btnCheckNone", "chkGuitar", "btnOk"}, 4, false},
        {"all", {"btnCheckAll", "btnOk"}, 72, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const QStringList before = shownNames(dialog->presetList());
        // Set up before the command, which blocks until the last button closes the dialog.
        AnswerCategoriesDialog(r.buttons);
        dialog->slotCategoryClicked();
        const QStringList now = shownNames(dialog->presetList());
        if (r.shownInMemory < 0) EXPECT_EQ(now, before);
        else EXPECT_EQ(now.size(), r.shownInMemory);
        EXPECT_EQ(now.contains("Mine"), r.mineShown);
        // The stored list must show exactly the same names as the list in memory.
        EXPECT_EQ(shownNames(LoadStoredEqPresets(*settings)), now) << "the stored list follows";
    }
}

#include "test_eqdialog.moc"
