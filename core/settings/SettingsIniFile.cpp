/*
 * Holds an INI document as a list of sections, each with a list of entries, and converts it from
 * and to text. Parse fills the lists in file order and Serialise walks them in that same order.
 * Lookups by name scan from the front, so the first match wins for both reading and writing.
 */
#include "core/settings/SettingsIniFile.h"

#include <utility>

#include "core/settings/TextLines.h"
#include "platform/TextUtil.h"

namespace quorvel {

IniFile IniFile::Parse(const Text& text) {
  IniFile ini;
  Section* current = nullptr;
  for (const Text& raw : SplitLines(text)) {
    const Text line = TrimText(raw);
    if (line.empty() || line.front() == u';') continue;
    if (line.size() >= 2 && line.front() == u'[' && line.back() == u']') {
      const Text name = line.substr(1, line.size() - 2);
      // A section name that comes up again, in whatever letter case, adds its entries to the
      // section already there.
      current = ini.FindSection(name);
      if (current == nullptr) {
        ini.sections_.push_back({name, {}});
        // Taken anew after the push, which may move the sections and leave older pointers
        // dangling.
        current = &ini.sections_.back();
      }
      continue;
    }
    if (current == nullptr) continue;
    // Only the first "=" splits: "a=b=c" gives key "a" and value "b=c".
    const auto eq = line.find(u'=');
    if (eq == Text::npos)
      current->entries.push_back({line, {}, false});
    else
      current->entries.push_back({TrimText(line.substr(0, eq)), TrimText(line.substr(eq + 1)), true});
  }
  return ini;
}

Text IniFile::Serialise() const {
  Text out;
  for (const auto& section : sections_) {
    out += u"[" + section.name + u"]\r\n";
    for (const auto& entry : section.entries)
      out += (entry.hasValue ? entry.key + u"=" + entry.value : entry.key) + u"\r\n";
    out += u"\r\n";
  }
  return out;
}

const IniFile::Section* IniFile::FindSection(const Text& name) const {
  for (const auto& section : sections_)
    if (SameTextIgnoreCase(section.name, name)) return &section;
  return nullptr;
}

IniFile::Section* IniFile::FindSection(const Text& name) {
  // The cast removes only the const added by as_const, since this object is not const itself.
  return const_cast<Section*>(std::as_const(*this).FindSection(name));
}

// Lines without "=" are passed over, so a bare "Key" does not count as that key being present.
std::optional<std::size_t> IniFile::FindEntry(const Section& section, const Text& key) {
  for (std::size_t i = 0; i < section.entries.size(); ++i)
    if (section.entries[i].hasValue && SameTextIgnoreCase(section.entries[i].key, key)) return i;
  return std::nullopt;
}

bool IniFile::ValueExists(const Text& section, const Text& key) const { return ReadString(section, key).has_value(); }

std::optional<Text> IniFile::ReadString(const Text& section, const Text& key) const {
  const Section* s = FindSection(section);
  if (s == nullptr) return std::nullopt;
  const auto i = FindEntry(*s, key);
  if (!i) return std::nullopt;
  return s->entries[*i].value;
}

void IniFile::WriteString(const Text& section, const Text& key, const Text& value) {
  Section* s = FindSection(section);
  if (s == nullptr) {
    sections_.push_back({section, {}});
    s = &sections_.back();
  }
  // With duplicate keys the first is changed, the same one ReadString returns; the later ones stay
  // as they are.
  if (const auto i = FindEntry(*s, key)) {
    s->entries[*i].value = value;
    return;
  }
  s->entries.push_back({key, value, true});
}

}  // namespace quorvel
