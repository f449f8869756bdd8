/*
 * Moves settings between the form's controls and their stores, in the direction iset gives: true
 * writes, false reads. SetGetConfig runs PassControl over the controls, then handles the shutdown
 * group and its time by name. Check boxes and list positions go to the ini, while a memo has a
 * file of its own. The first error ends the pass and comes back as text. SaveSettings adds the
 * named texts and flushes the ini last.
 */
#include "core/SettingsControlPass.h"

#include "core/SettingsMessageFile.h"

namespace qv {
namespace {

constexpr char16_t kDefaultStyle[] = u"<日期>\\<昵称>";
constexpr char16_t kDefaultFile[] = u"<文件名>";

std::optional<Text> PassControl(FormControls& controls, ControlState& c, SettingsStores& stores, bool iset) {
  const Text section = kSettingsSection;
  switch (c.kind) {
    case ControlKind::CheckBox:
      if (iset) {
        stores.ini.WriteBool(section, c.name, c.checked);
      } else if (stores.ini.ValueExists(section, c.name)) {
        // On a load only a stored value touches the box; without one it keeps the state it already
        // has.
        controls.SetChecked(c.name, stores.ini.ReadBool(section, c.name, c.checked));
      }
      return std::nullopt;
    case ControlKind::List:
      if (iset) {
        stores.ini.WriteInteger(section, c.name, c.itemIndex);
      } else if (stores.ini.ValueExists(section, c.name)) {
        const int index = stores.ini.ReadInteger(section, c.name, c.itemIndex);
        // An index equal to the current one is skipped, so SelectListEntry runs only for a real
        // change.
        if (index != c.itemIndex) controls.SelectListEntry(c.name, index);
      }
      return std::nullopt;
    case ControlKind::Memo: {
      if (c.name == kUnstoredMemo) return std::nullopt;
      // The parts are joined as they are, so appData has to bring its own trailing separator.
      const Text path = stores.appData + c.name + kMessageFileExtension;
      if (iset) {
        if (!WriteMessageFile(stores.files, stores.codePage, path, c.lines))
          return u"Cannot create file \"" + path + u"\"";
        return std::nullopt;
      }
      const MessageFileRead read = ReadMessageFile(stores.files, stores.codePage, path);
      if (!read.ok) return u"Cannot open file \"" + path + u"\"";
      // A read can succeed without giving lines; the memo then keeps its present ones.
      if (read.lines) c.lines = *read.lines;
      return std::nullopt;
    }
    default:
      return std::nullopt;
  }
}

}  // namespace

std::optional<Text> SetGetConfig(FormControls& controls, SettingsStores& stores, bool iset) {
  // Read first: a save must never drop what the file holds beyond our keys.
  if (!stores.ini.EnsureLoaded()) return stores.ini.Error();
  for (auto& c : controls.All())
    if (auto error = PassControl(controls, c, stores, iset)) return error;

  const Text section = kSettingsSection;
  ControlState& group = controls[kShutdownGroup];
  ControlState& picker = controls[u"EdtShutTime"];
  if (iset) {
    stores.ini.WriteBool(section, kShutdownGroup, group.checked);
    stores.ini.WriteTime(section, u"EdtShutTime", picker.time);
  } else {
    // No ValueExists test here, unlike in PassControl: the present state is handed over as the
    // default instead.
    controls.SetChecked(kShutdownGroup, stores.ini.ReadBool(section, kShutdownGroup, group.checked));
    picker.time = stores.ini.ReadTime(section, u"EdtShutTime", picker.time);
  }
  return std::nullopt;
}

void LoadNamedTexts(FormControls& controls, SettingsFile& ini, const Text& defaultFolder) {
  const Text section = kSettingsSection;
  controls[u"GlobalPath"].text = ini.ReadString(section, u"GlobalPath", defaultFolder);
  controls.SetListText(u"GlobalStyle", ini.ReadString(section, u"GlobalStyle", kDefaultStyle));
  controls.SetListText(u"GlobalFile", ini.ReadString(section, u"GlobalFile", kDefaultFile));
}

void SaveNamedTexts(const FormControls& controls, SettingsFile& ini) {
  const Text section = kSettingsSection;
  ini.WriteString(section, u"GlobalPath", controls[u"GlobalPath"].text);
  ini.WriteString(section, u"GlobalStyle", controls[u"GlobalStyle"].text);
  ini.WriteString(section, u"GlobalFile", controls[u"GlobalFile"].text);
}

std::optional<Text> SaveSettings(FormControls& controls, SettingsStores& stores) {
  // An error leaves before Flush, but memo files written earlier in the pass stay written.
  if (auto error = SetGetConfig(controls, stores, true)) return error;
  SaveNamedTexts(controls, stores.ini);
  if (!stores.ini.Flush()) return stores.ini.Error();
  return std::nullopt;
}

}  // namespace qv
