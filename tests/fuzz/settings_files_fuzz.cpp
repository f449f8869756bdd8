// Setting.ini and the three reply files, any bytes in any encoding the reader
// takes (a byte-order mark or the ANSI code page), loaded as the main window
// loads them and saved as its close saves them. The controls then hold only
// what the window can show, and the save loses no key the file held: keys the
// program does not own keep their values, its own keys stay present.
#include <cstdio>
#include <cstdlib>

#include "core/form/FormControls.h"
#include "core/form/SettingsControlPass.h"
#include "core/settings/SettingsEncoding.h"
#include "core/settings/SettingsMessageFile.h"
#include "core/settings/TextLines.h"
#include "platform/sim/SimPlatform.h"
#include "platform/TextUtil.h"
#include "tests/fuzz/FuzzInput.h"

using namespace quorvel;
using namespace quorvel::fuzz;

namespace {

const Text kData = u"C:\\Users\\me\\AppData\\Roaming\\Orvane\\";
const Text kReplyFiles[] = {u"EdtSatrtMsg", u"EdtEndMsg", u"EdtFailMsg"};
const LongTimeFormat kTimeFormats[] = {
    {u"HH:mm:ss", u"AM", u"PM"}, {u"tt h:mm:ss", u"上午", u"下午"}, {u"h:mm:ss tt", u"AM", u"PM"}, {u"H.mm.ss", u"", u""}};

[[noreturn]] void Fail(const char* what, const Text& detail) {
  std::fprintf(stderr, "settings property broken: %s\n  at: %s\n", what, TextToUtf8(detail).c_str());
  std::abort();
}

// Section and key of every "key=value" line, read by the file's own rules.
std::vector<std::pair<Text, Text>> KeysOf(const Text& text) {
  std::vector<std::pair<Text, Text>> keys;
  std::optional<Text> section;
  for (const Text& raw : SplitLines(text)) {
    const Text line = TrimText(raw);
    if (line.empty() || line[0] == u';') continue;
    if (line.front() == u'[' && line.back() == u']' && line.size() >= 2) {
      section = line.substr(1, line.size() - 2);
      continue;
    }
    const auto eq = line.find(u'=');
    if (section && eq != Text::npos) keys.emplace_back(*section, TrimText(line.substr(0, eq)));
  }
  return keys;
}

// What a control of the window can show: the Win32 controls take texts up to
// their first zero, a drop-down list shows one of its items or nothing.
void CheckShowable(const ControlState& c) {
  auto showable = [&](const Text& text) {
    if (text.find(u'\0') != Text::npos) Fail("a text the window cuts at its zero", c.name);
  };
  switch (c.kind) {
    case ControlKind::List:
      if (c.itemIndex < -1 || c.itemIndex >= static_cast<int>(c.items.size())) Fail("a list entry it does not have", c.name);
      if (c.itemIndex >= 0 ? c.text != c.items[static_cast<std::size_t>(c.itemIndex)] : !c.text.empty())
        Fail("a list text that is not its entry", c.name + u": " + c.text);
      break;
    case ControlKind::TimePicker:
      if (c.time.hour < 0 || c.time.hour > 23 || c.time.minute < 0 || c.time.minute > 59 || c.time.second < 0 ||
          c.time.second > 59)
        Fail("a time of day that is none", c.name);
      break;
    case ControlKind::Memo:
      for (const Text& line : c.lines) {
        showable(line);
        if (line.find_first_of(u"\r\n") != Text::npos) Fail("a memo line holding a line break", c.name);
      }
      break;
    default:
      showable(c.text);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzReader in(data, size);
  const std::uint8_t flags = in.Byte();
  sim::SimPlatform s;
  s.codePage.SetKind(flags & 1 ? sim::SimCodePage::Kind::Chinese936 : sim::SimCodePage::Kind::Western1252);
  const LongTimeFormat format = kTimeFormats[(flags >> 1) % std::size(kTimeFormats)];
  // The settings file, then each reply file: a length word and its bytes;
  // a length of 0xFFFF leaves the file out.
  auto consumeFile = [&](const Text& path) {
    const std::uint16_t length = in.Word();
    if (length == 0xFFFF) return;
    std::string bytes;
    for (std::uint16_t i = 0; i < length && !in.Empty(); ++i) bytes.push_back(static_cast<char>(in.Byte()));
    s.files.AddFile(path, bytes);
  };
  s.files.AddDirectory(kData);  // the window makes it before it reads anything
  const Text iniPath = kData + u"Setting.ini";
  consumeFile(iniPath);
  for (const Text& name : kReplyFiles) consumeFile(kData + name + u".dat");
  const std::string iniBefore = s.files.ReadFile(iniPath).value_or(std::string());

  SettingsFile ini(s.files, s.codePage, format);
  ini.SetPath(iniPath);
  FormControls controls = FormControls::Initial();
  LoadedSettings loaded;
  SettingsStores stores{ini, s.files, s.codePage, kData, &loaded};
  if (LoadControlSettings(controls, stores)) return 0;  // the error box; nothing is saved after it
  LoadNamedTexts(controls, ini, u"C:\\Users\\me\\Desktop", &loaded);
  for (const ControlState& c : controls.All()) CheckShowable(c);

  if (auto error = SaveSettings(controls, stores)) Fail("a save refused", *error);
  const Text before = DecodeSettingsText(s.codePage, iniBefore);
  const Text after = DecodeSettingsText(s.codePage, s.files.ReadFile(iniPath).value_or(std::string()));
  const IniFile old = IniFile::Parse(before), saved = IniFile::Parse(after);
  for (const auto& [section, key] : KeysOf(before)) {
    if (!old.ValueExists(section, key)) continue;  // a line the reader itself does not take as a key
    if (!saved.ValueExists(section, key)) Fail("a key lost by the save", section + u"/" + key);
    bool owned = false;
    for (const Text& name : loaded) owned = owned || UpperCaseAscii(name) == UpperCaseAscii(key);
    owned = owned && UpperCaseAscii(section) == u"SETTING";
    if (!owned && old.ReadString(section, key) != saved.ReadString(section, key))
      Fail("a value the program does not own changed", section + u"/" + key);
  }
  // The reply files come back as the memos hold them.
  for (const Text& name : kReplyFiles) {
    const MessageFileRead read = ReadMessageFile(s.files, s.codePage, kData + name + u".dat");
    if (!read.ok || !read.lines || *read.lines != controls[name].lines) Fail("a reply file that does not read back", name);
  }
  return 0;
}
