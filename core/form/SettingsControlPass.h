#pragma once
// Which of the main window's controls go into the settings, and how: the
// control pass over every check box, list and memo in creation order (each
// under its own name), the two settings of the shutdown group and the receive
// rules by name, and the three texts of the storage folder and templates.
#include <optional>
#include <set>

#include "core/form/FormControls.h"
#include "core/settings/SettingsFile.h"

namespace quorvel {

// The memo that is never stored.
inline constexpr char16_t kUnstoredMemo[] = u"EdtLog";

// The settings, by key, that a start has read into the controls. A save
// writes only these: a start that stopped part-way must not replace what it
// never read with the controls' defaults.
using LoadedSettings = std::set<Text>;

struct SettingsStores {
  SettingsFile& ini;
  IFileSystem& files;
  ICodePage& codePage;
  Text appData;  // the data folder, ending in a backslash; the reply files live there
  // A load notes here what it read; a save then writes only that. None: all.
  LoadedSettings* loaded = nullptr;
};

// Loads every control's setting (and the receive rules). The error message,
// or none.
std::optional<Text> LoadControlSettings(FormControls& controls, SettingsStores& stores);
// Writes every control's setting into the settings in memory (the reply
// files are replaced at once). The error message, or none.
std::optional<Text> SaveControlSettings(FormControls& controls, SettingsStores& stores);

// "GlobalPath", "GlobalStyle" and "GlobalFile" as texts. A present key with an
// empty value gives the empty text, not the default.
void LoadNamedTexts(FormControls& controls, SettingsFile& ini, const Text& defaultFolder,
                    LoadedSettings* loaded = nullptr);
void SaveNamedTexts(const FormControls& controls, SettingsFile& ini, const LoadedSettings* loaded = nullptr);

// The whole save: the control pass, the three texts, the receive rules
// (ReceiveRulesSettings.h), then the settings file
// replaced once; nothing at all when nothing was loaded. The error message,
// or none.
std::optional<Text> SaveSettings(FormControls& controls, SettingsStores& stores);

}  // namespace quorvel
