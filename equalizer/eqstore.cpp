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

void PutGroup(QSettings& settings, const EqPresetList& presets)
{
    settings.QSettings::remove(QLatin1String(kGroup));
    settings.beginGroup(QLatin1String(kGroup));
    for (std::size_t i = 0; i < presets.size(); ++i)
        settings.QSettings::setValue(QStringLiteral("Preset%1").arg(i), FormatEqPresetLine(presets[i]));
    settings.endGroup();
}

// The file holds these presets: read back by a reader of its own, since a
// settings object keeps reporting the first failed write for ever after.
bool GroupOnDisk(const QSettings& settings, const EqPresetList& presets)
{
    QSettings disk(settings.fileName(), settings.format());
    disk.setIniCodec(settings.iniCodec());
    if (disk.status() != QSettings::NoError) return false;
    disk.beginGroup(QLatin1String(kGroup));
    if (disk.childKeys().size() != int(presets.size())) return false;
    for (std::size_t i = 0; i < presets.size(); ++i)
        if (disk.value(QStringLiteral("Preset%1").arg(i)).toString() != FormatEqPresetLine(presets[i])) return false;
    return true;
}

// The presets written over `before`. A file that could not be written (a
// full disk) keeps its old content, and so does the settings object: the
// change is not kept in memory to be written by some later sync.
bool WriteGroup(QSettings& settings, const EqPresetList& presets, const EqPresetList& before)
{
    PutGroup(settings, presets);
    settings.sync();
    if (settings.status() == QSettings::NoError || GroupOnDisk(settings, presets)) return true;
    PutGroup(settings, before);
    return false;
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
    const EqPresetList before = ReadGroup(settings);
    EqPresetList presets = before;
    if (!change(presets)) return true;
    return WriteGroup(settings, presets, before);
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
