#include "eqstore.h"

#include "eqparse.h"

#include <QLockFile>
#include <QSettings>

namespace {
const char* const kGroup = "EQProPresets";

QString LockPath(const QSettings& settings) { return settings.fileName() + QStringLiteral(".eqlock"); }

EqPresetList ReadGroup(QSettings& settings)
{
    EqPresetList presets;
    settings.beginGroup(QLatin1String(kGroup));
    for (int n = 0; n < kMaxEqPresets; ++n) {
        const QString key = QStringLiteral("Preset%1").arg(n);
        if (!settings.contains(key)) continue;
        LV_PRESET_DATA preset;
        if (ParseEqPresetLine(settings.value(key).toString(), &preset)) presets.push_back(preset);
    }
    settings.endGroup();
    return presets;
}

bool WriteGroup(QSettings& settings, const EqPresetList& presets)
{
    settings.QSettings::remove(QLatin1String(kGroup));
    settings.beginGroup(QLatin1String(kGroup));
    for (std::size_t i = 0; i < presets.size(); ++i)
        settings.QSettings::setValue(QStringLiteral("Preset%1").arg(i), FormatEqPresetLine(presets[i]));
    settings.endGroup();
    settings.sync();
    return settings.status() == QSettings::NoError;
}
}  // namespace

EqPresetList LoadStoredEqPresets(QSettings& settings)
{
    QLockFile lock(LockPath(settings));
    lock.tryLock(5000);  // read all the same when another window holds it too long
    settings.sync();
    return ReadGroup(settings);
}

bool SaveStoredEqPresets(QSettings& settings, const EqPresetList& presets)
{
    return ChangeStoredEqPresets(settings, [&](EqPresetList& stored) {
        stored = presets;
        return true;
    });
}

bool ChangeStoredEqPresets(QSettings& settings, const std::function<bool(EqPresetList&)>& change)
{
    QLockFile lock(LockPath(settings));
    if (!lock.tryLock(5000)) return false;
    settings.sync();
    EqPresetList presets = ReadGroup(settings);
    if (!change(presets)) return true;
    return WriteGroup(settings, presets);
}

QString StoredEqCategories(QSettings& settings)
{
    settings.sync();
    const QString picked =
        settings.value(QStringLiteral("EQProCategories/CategoriesPicked"), QStringLiteral("111111111111111111"))
            .toString();
    // A shorter text hides the categories it does not reach.
    return picked.leftJustified(kEqCategoryCount, QLatin1Char('0'));
}
