// EQDlg: the right-click menu of the preset list (sort, show and hide single
// presets, categories) and the category table of the built-in presets.
#include "eqdlg.h"

#include "eqjson.h"
#include "generalfuncs.h"

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QGridLayout>
#include <QMenu>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidgetAction>
#include <algorithm>

// Both comparisons are case sensitive; with stable_sort, presets whose names compare equal keep
// their order.
bool EqPresetNameLess(const LV_PRESET_DATA& a, const LV_PRESET_DATA& b) { return QString::compare(a.name, b.name) < 0; }
bool EqPresetNameGreater(const LV_PRESET_DATA& a, const LV_PRESET_DATA& b) { return QString::compare(a.name, b.name) > 0; }

void EQDlg::buildCategoryTable()
{
    // Each row's number is the position of that category's character in the stored selection.
    // Position 17, past the last row, is used for the user's own presets. The rows hold 71 names
    // in all.
    static const struct {
        int category;
        const char* names;  // '|' separated
    } rows[] = {
        {0, "Flat|All +5db|All -5db|All -10db|All -15db|Treble -10db|Mid/Treble -10db|Bass/Treble -10db|Mids -10db|"
            "Bass/Mids -10db|Bass -10db"},
        {1, "Country Elec Bass +|Country Elec Bass -|CB Stand Up Bass +|CB Stand Up Bass -|Jazz Bass +|Jazz Bass -|"
            "Rock Bass +|Rock Bass -"},
        {2, "Classical Clarinet +|Classical Clarinet -"},
        {3, "Classical Cymbals +|Classical Cymbals -"},
        {4, "Country Drums +|Country Drums -|Country Kick +|Country Kick -|Rock Drum +|Rock Drums -"},
        {5, "Classical Flute +|Classical Flute -"},
        {6, "Ctry Guit Fid Banjo +|Cty Guit Fid Banjo -"},
        {7, "Acoustic Guitar -|Acoustic Guitar +|Rock Guitar +|Rock Guitar -"},
        {8, "Blues Harmonica +|Blues Harmonica -"},
        {9, "Classical Oboe +|Classical Oboe -"},
        {10, "Rock Organ +|Rock Organ -"},
        {11, "Country Piano -|Country Piano +|Pop Piano +|Pop Piano -|Jazz Piano +|Jazz Piano -|Rock Piano +|"
             "Rock Piano -"},
        {12, "Pop Sax +|Pop Sax -|Jazz Sax +|Jazz Sax -"},
        {13, "Jazz Trombone +|Jazz Trombone -"},
        {14, "Classical Trumpet +|Classical Trumpet -|Jazz Trumpet +|Jazz Trumpet -"},
        {15, "Classical Violin +|Classical Violin -"},
        {16, "Country Female +|Country Female -|Country Male +|Country Male -|Pop Female Vocal +|Pop Female Vocal -|"
             "Rock Male +|Rock Male -"},
    };
    // Clearing first means a second call does not duplicate entries; e.g. row 2 yields two
    // entries, both with category 2.
    categories.clear();
    for (const auto& row : rows)
        for (const QString& name : QString::fromLatin1(row.names).split('|')) categories.push_back({row.category, name});
}

void EQDlg::buildPresetMenu()
{
    // The menu has no parent; the destructor deletes it. The Show/Hide submenu starts empty and is
    // filled on each right-click.
    presetMenu = new QMenu;
    QMenu* sort = presetMenu->addMenu(QStringLiteral("&Sort"));
    sort->addAction(QStringLiteral("&Ascending"), this, &EQDlg::slotAscendingClicked);
    sort->addAction(QStringLiteral("&Descending"), this, &EQDlg::slotDescendingClicked);
    sort->addSeparator();
    sort->addAction(QStringLiteral("&Reset"), this, &EQDlg::slotResetClicked);
    showHideMenu = presetMenu->addMenu(QStringLiteral("S&how/Hide"));
    categoryAction = presetMenu->addAction(QStringLiteral("&Category..."), this, &EQDlg::slotCategoryClicked);
}

void EQDlg::buildShowHideMenu()
{
    // Signals stay blocked while the old checkboxes are removed; the previous blocking state is
    // restored at the end.
    const bool blocked = showHideMenu->blockSignals(true);
    showHideMenu->clear();
    auto* box = new QWidget(showHideMenu);
    auto* column = new QVBoxLayout(box);
    auto* showAll = new QPushButton(QStringLiteral("Show All"), box);
    showAll->setFixedHeight(25);
    connect(showAll, &QPushButton::clicked, this, &EQDlg::slotShowAllButtonClicked);
    column->addWidget(showAll, 0, Qt::AlignHCenter);
    column->addStretch(12);
    column->addSpacing(10);
    auto* grid = new QGridLayout;
    column->addLayout(grid);
    for (std::size_t i = 0; i < presets.size(); ++i) {
        // MenuLiteral changes the shown text, so the exact name is kept in a property for the
        // click handler.
        auto* check = new QCheckBox(MenuLiteral(presets[i].name), box);
        check->setProperty("presetName", presets[i].name);
        check->setChecked(presets[i].shown);
        connect(check, &QCheckBox::clicked, this, &EQDlg::slotPresetShowHideClicked);
        // Presets fill columns of 25: preset i goes to row i % 25, column i / 25, so preset 30
        // lands in row 5 of column 1.
        grid->addWidget(check, int(i % 25), int(i / 25));
    }
    auto* action = new QWidgetAction(showHideMenu);
    action->setDefaultWidget(box);
    showHideMenu->addAction(action);
    showHideMenu->blockSignals(blocked);
}

void EQDlg::contextMenuEvent(QContextMenuEvent* event)
{
    const QPoint p = event->pos();
    // Only a right-click inside this rectangle opens the menu; its bottom edge follows the
    // window's height.
    if (p.x() < 790 || p.x() > 974 || p.y() < 32 || p.y() > height() - 69) return;
    buildShowHideMenu();
    // Without a runner, the Category item is shown but greyed out.
    categoryAction->setEnabled(bool(runCategoriesDialog));
    presetMenu->popup(event->globalPos());
}

void EQDlg::reselectCurrent()
{
    // After the list changes, the current preset's position may have moved, so the title and the
    // panel's selection are re-sent. A name that is not in the list, such as "Custom", leaves both
    // as they are.
    const int index = indexOfPreset(presets, CurrentEqPreset.name);
    if (index >= 0) showPresetInTitle(index, true);
}

void EQDlg::slotAscendingClicked()
{
    // Only the in-memory order changes; the stored list keeps its order, which Reset reloads.
    std::stable_sort(presets.begin(), presets.end(), EqPresetNameLess);
    sendPresetListToQml();
    reselectCurrent();
}

void EQDlg::slotDescendingClicked()
{
    std::stable_sort(presets.begin(), presets.end(), EqPresetNameGreater);
    sendPresetListToQml();
    reselectCurrent();
}

void EQDlg::slotResetClicked()
{
    loadPresets(nullptr, true);
    reselectCurrent();
}

void EQDlg::setShown(const QString& name, bool shown, bool onlyIfSeveral)
{
    auto apply = [&](EqPresetList& list) {
        const int i = indexOfPreset(list, name);
        // With onlyIfSeveral, a list of fewer than two presets is left alone; the lambda reports
        // whether it changed anything.
        if (i < 0 || (onlyIfSeveral && list.size() < 2)) return false;
        list[std::size_t(i)].shown = shown;
        return true;
    };
    // The same change is made in memory and in the stored list, each looked up by name.
    apply(presets);
    ChangeStoredEqPresets(settings(), apply);
}

void EQDlg::slotPresetShowHideClicked(bool checked)
{
    auto* box = qobject_cast<QCheckBox*>(sender());
    if (!box) return;
    // The preset's name (the box shows it with any "&" doubled).
    const QVariant named = box->property("presetName");
    // Falls back to the box text when the property is missing.
    const QString name = named.isValid() ? named.toString() : box->text();
    setShown(name, checked, true);
    sendPresetListToQml();
    if (name == CurrentEqPreset.name) reselectCurrent();
}

void EQDlg::slotShowAllButtonClicked()
{
    for (LV_PRESET_DATA& p : presets) p.shown = true;
    ChangeStoredEqPresets(settings(), [](EqPresetList& list) {
        for (LV_PRESET_DATA& p : list) p.shown = true;
        return true;
    });
    sendPresetListToQml();
    reselectCurrent();
    // The menu is closed, because its checkboxes now show the old states.
    presetMenu->hide();
}

void EQDlg::applyCategories()
{
    const QString picked = StoredEqCategories(settings());
    auto apply = [&](EqPresetList& list) {
        for (const EqPresetCategoryEntry& entry : categories) {
            const int i = indexOfPreset(list, entry.name);
            // A built-in preset is shown only if its category's character is '1'; a selection too
            // short to reach that position hides it.
            if (i >= 0) list[std::size_t(i)].shown = entry.category < picked.size() && picked.at(entry.category) == QLatin1Char('1');
        }
        // This compares the in-memory list's size with the category table's size. Only then do the
        // presets that are not built in follow character 17 ("Custom").
        if (presets.size() > categories.size()) {
            for (LV_PRESET_DATA& p : list)
                if (!p.builtIn) p.shown = picked.size() > 17 && picked.at(17) == QLatin1Char('1');
        }
        return true;
    };
    apply(presets);
    ChangeStoredEqPresets(settings(), apply);
    sendPresetListToQml();
    reselectCurrent();
}

void EQDlg::slotCategoryClicked()
{
    // A cancelled dialog changes nothing.
    if (runCategoriesDialog && runCategoriesDialog(this)) applyCategories();
}

void EQDlg::slotHelpClicked()
{
    // Hands the help page to the desktop's default handler.
    QDesktopServices::openUrl(QUrl(QStringLiteral("https://www.lorvane.com/help/equalizer")));
}
