#pragma once
// An INI document in memory, laid out and read back as the settings file has
// always been: sections and keys keep the order in which they came, names are
// compared without regard to letter case, and keys or sections the program does
// not know survive a rewrite.
#include <optional>
#include <vector>

#include "platform/Types.h"

namespace quorvel {

class IniFile {
 public:
  // Lines are trimmed; empty lines and lines beginning with ";" are skipped;
  // "[name]" opens a section; other lines split at their first "=" into a
  // trimmed key and value. Lines before the first section are ignored.
  static IniFile Parse(const Text& text);

  // Each section as its "[name]" line, its keys in order as "key=value", and
  // one empty line; every line ends with CR LF.
  Text Serialise() const;

  bool ValueExists(const Text& section, const Text& key) const;
  // None when the key is absent; a present key with an empty value gives "".
  std::optional<Text> ReadString(const Text& section, const Text& key) const;
  // An existing key keeps its place; a new one goes to the end of its section,
  // a new section to the end of the document.
  void WriteString(const Text& section, const Text& key, const Text& value);

 private:
  struct Entry {
    Text key;
    Text value;
    bool hasValue = true;  // false for a line without "=", kept as it stood
  };
  struct Section {
    Text name;
    std::vector<Entry> entries;
  };
  const Section* FindSection(const Text& name) const;
  Section* FindSection(const Text& name);
  // Index of the key's entry in its section.
  static std::optional<std::size_t> FindEntry(const Section& section, const Text& key);

  std::vector<Section> sections_;
};

}  // namespace quorvel
