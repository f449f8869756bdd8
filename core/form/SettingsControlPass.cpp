/*
 * Moves settings between the main window's controls and their stores, with one routine serving
 * both directions. A load notes each key it has handled in the shared loaded set, and a save skips
 * keys missing from that set, so a load has to come before a save that uses the same set. Check
 * boxes and lists go to the settings file, while each memo has a file of its own. SaveSettings
 * runs the control pass, the named texts and the receive rules, and flushes the settings file
 * last.
 */
#include "core/form/SettingsControlPass.h"

#include "core/form/ReceiveRulesSettings.h"
#include "core/settings/SettingsMessageFile.h"

namespace quorvel {
namespace {

constexpr char16_t kDefaultStyle[] = u"<日期>\\<昵称>";
constexpr char16_t kDefaultFile[] = u"<文件名>";

// Without a loaded set every key counts as loaded, so a save then writes everything.
bool WasLoaded(const SettingsStores& stores, const Text& key) { return !stores.loaded || stores.loaded->count(key); }

void NoteLoaded(SettingsStores& stores, const Text& key) {
  if (stores.loaded) stores.loaded->insert(key);
}

std::optional<Text> PassControl(FormControls& controls, ControlState& c, SettingsStores& stores, bool saving) {
  const Text section = kSettingsSection;
  if (saving && !WasLoaded(stores, c.name)) return std::nullopt;
  // The rules are kept by name, in the settings file, memos included.
  if (c.container == kTabRules) return std::nullopt;
  switch (c.kind) {
    case ControlKind::CheckBox:
      if (saving) {
        stores.ini.WriteBool(section, c.name, c.checked);
      } else if (stores.ini.ValueExists(section, c.name)) {
        // Reached only when the key exists, so a missing key leaves the box as it stands.
        controls.SetChecked(c.name, stores.ini.ReadBool(section, c.name, c.checked));
      }
      // Noted even when the file lacks the key: the load did look, so a later save may write the
      // control's own value.
      if (!saving) NoteLoaded(stores, c.name);
      return std::nullopt;
    case ControlKind::List:
      if (saving) {
        stores.ini.WriteInteger(section, c.name, c.itemIndex);
      } else if (stores.ini.ValueExists(section, c.name)) {
        const int index = stores.ini.ReadInteger(section, c.name, c.itemIndex);
        // An entry that is already selected is not selected again.
        if (index != c.itemIndex) controls.SelectListEntry(c.name, index);
      }
      if (!saving) NoteLoaded(stores, c.name);
      return std::nullopt;
    case ControlKind::Memo: {
      if (c.name == kUnstoredMemo) return std::nullopt;
      const Text path = stores.appData + c.name + kMessageFileExtension;
      if (saving) {
        // A memo is written here and now, not at the flush that ends SaveSettings, so a later
        // error does not take it back.
        if (!WriteMessageFile(stores.files, stores.codePage, path, c.lines))
          return u"Cannot create file \"" + path + u"\"";
        return std::nullopt;
      }
      const MessageFileRead read = ReadMessageFile(stores.files, stores.codePage, path);
      // Returning before NoteLoaded keeps the key out of the loaded set, so a later save with that
      // set does not overwrite a file that could not be read.
      if (!read.ok) return u"Cannot open file \"" + path + u"\"";
      // A read can succeed without bringing lines; the memo then keeps its text and still counts
      // as loaded.
      if (read.lines) c.lines = *read.lines;
      NoteLoaded(stores, c.name);
      return std::nullopt;
    }
    default:
      return std::nullopt;
  }
}

// The controls' keys go both ways through one table, so a key is never
// loaded under one name and saved under another.
std::optional<Text> PassControlSettings(FormControls& controls, SettingsStores& stores, bool saving) {
  // Read first: a save must never drop what the file holds beyond our keys.
  if (!stores.ini.EnsureLoaded()) return stores.ini.Error();
  // The first error ends the whole pass. Controls handled before it keep their new values and
  // notes, while the shutdown group and the receive rules below are not reached.
  for (auto& c : controls.All())
    if (auto error = PassControl(controls, c, stores, saving)) return error;

  const Text section = kSettingsSection;
  ControlState& group = controls[kShutdownGroup];
  ControlState& picker = controls[u"EdtShutTime"];
  if (saving) {
    // The two keys are checked one by one, so either can be written without the other.
    if (WasLoaded(stores, kShutdownGroup)) stores.ini.WriteBool(section, kShutdownGroup, group.checked);
    if (WasLoaded(stores, u"EdtShutTime")) stores.ini.WriteTime(section, u"EdtShutTime", picker.time);
  } else {
    // The current state is passed as the default, so no separate check for the key is needed here.
    controls.SetChecked(kShutdownGroup, stores.ini.ReadBool(section, kShutdownGroup, group.checked));
    picker.time = stores.ini.ReadTime(section, u"EdtShutTime", picker.time);
    NoteLoaded(stores, kShutdownGroup);
    NoteLoaded(stores, u"EdtShutTime");
  }
  // Saved by SaveSettings after the named texts: a new file lists the keys
  // of earlier builds first.
  if (!saving) LoadReceiveRules(controls, stores.ini, stores.loaded);
  return std::nullopt;
}

}  // namespace

std::optional<Text> LoadControlSettings(FormControls& controls, SettingsStores& stores) {
  return PassControlSettings(controls, stores, false);
}

std::optional<Text> SaveControlSettings(FormControls& controls, SettingsStores& stores) {
  return PassControlSettings(controls, stores, true);
}

void LoadNamedTexts(FormControls& controls, SettingsFile& ini, const Text& defaultFolder, LoadedSettings* loaded) {
  const Text section = kSettingsSection;
  controls[u"GlobalPath"].text = ini.ReadString(section, u"GlobalPath", defaultFolder);
  controls.SetListText(u"GlobalStyle", ini.ReadString(section, u"GlobalStyle", kDefaultStyle));
  controls.SetListText(u"GlobalFile", ini.ReadString(section, u"GlobalFile", kDefaultFile));
  if (loaded)
    for (const Text name : {u"GlobalPath", u"GlobalStyle", u"GlobalFile"}) loaded->insert(name);
}

void SaveNamedTexts(const FormControls& controls, SettingsFile& ini, const LoadedSettings* loaded) {
  const Text section = kSettingsSection;
  for (const Text name : {u"GlobalPath", u"GlobalStyle", u"GlobalFile"})
    if (!loaded || loaded->count(name)) ini.WriteString(section, name, controls[name].text);
}

std::optional<Text> SaveSettings(FormControls& controls, SettingsStores& stores) {
  // A set that is present but empty means that the load noted nothing, so the save ends without an
  // error and without touching any store. A null pointer is a different case and saves everything.
  if (stores.loaded && stores.loaded->empty()) return std::nullopt;
  // An error here returns before the flush, so the settings file is not replaced by a pass that
  // stopped half-way.
  if (auto error = SaveControlSettings(controls, stores)) return error;
  SaveNamedTexts(controls, stores.ini, stores.loaded);
  SaveReceiveRules(controls, stores.ini, stores.loaded);
  if (!stores.ini.Flush()) return stores.ini.Error();
  return std::nullopt;
}

}  // namespace quorvel
