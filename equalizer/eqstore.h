// The stored preset list: the group "EQProPresets" of the configuration file,
// one key "Preset<n>" per preset (Preset0 .. Preset99 are read).
//
// Every read and every read-change-write holds a lock file beside the
// configuration file and re-reads the file first, so two program windows
// that change presets at the same time never drop each other's changes.
#pragma once

#include "eqpresetdata.h"

#include <QString>
#include <functional>
#include <vector>

class QSettings;

using EqPresetList = std::vector<LV_PRESET_DATA>;

constexpr int kMaxEqPresets = 100;

// The stored list, in stored order; missing keys and lines that do not parse
// are skipped.
EqPresetList LoadStoredEqPresets(QSettings& settings);

// Replaces the whole group by `presets` (renumbered from Preset0). False when
// the lock could not be had or the file could not be written.
bool SaveStoredEqPresets(QSettings& settings, const EqPresetList& presets);

// Reads the stored list, lets `change` edit it and writes it back, all under
// one lock. Nothing is written when `change` returns false. False when the
// lock could not be had or the file could not be written.
bool ChangeStoredEqPresets(QSettings& settings, const std::function<bool(EqPresetList&)>& change);

constexpr int kEqCategoryCount = 18;

// The category selection "EQProCategories/CategoriesPicked": at least 18
// characters, a shorter stored text padded with '0' (hidden).
QString StoredEqCategories(QSettings& settings);
