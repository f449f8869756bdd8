#pragma once
// How Windows reads a path, written apart from the program's own rules so
// that the fuzzers hold those rules to it: "/" is "\", every component loses
// its trailing dots and blanks, "." goes, ".." climbs (never above the root),
// names compare without regard to case, and a colon past the drive names a
// stream. Harsher than Windows where Windows varies (trailing dots go from
// every component, not only the last).
#include <cwctype>
#include <optional>
#include <string>
#include <vector>

#include "platform/Types.h"

namespace quorvel::fuzz {

// Every character as the file system compares it.
inline Text FoldCase(const Text& text) {
  Text out = text;
  for (auto& c : out)
    if (c < 0xD800 || c > 0xDFFF) c = static_cast<char16_t>(std::towupper(static_cast<wint_t>(c)));
  return out;
}

struct ReadPath {
  Text root;                     // "D:" or "\\host\share", folded
  std::vector<Text> components;  // folded
  bool stream = false;           // a colon past the drive: a stream or a device path
  bool operator==(const ReadPath&) const = default;
};

inline bool IsWindowsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

// Empty root when the path is not absolute.
inline ReadPath ReadWindowsPath(const Text& path) {
  ReadPath read;
  std::size_t pos = 0;
  if (path.size() >= 2 && path[1] == u':') {
    read.root = FoldCase(path.substr(0, 2));
    pos = 2;
  } else if (path.size() >= 2 && IsWindowsSeparator(path[0]) && IsWindowsSeparator(path[1])) {
    std::size_t end = 2;
    for (int part = 0; part < 2; ++part) {
      while (end < path.size() && !IsWindowsSeparator(path[end])) ++end;
      if (part == 0 && end < path.size()) ++end;
    }
    read.root = FoldCase(path.substr(0, end));
    pos = end;
  }
  Text component;
  auto take = [&] {
    while (!component.empty() && (component.back() == u'.' || component.back() == u' ')) component.pop_back();
    if (component.empty()) return;  // "" and "." (and "..." trimmed away)
    if (component.find(u':') != Text::npos) read.stream = true;
    read.components.push_back(FoldCase(component));
    component.clear();
  };
  for (; pos < path.size(); ++pos) {
    const char16_t c = path[pos];
    if (!IsWindowsSeparator(c)) {
      component.push_back(c);
      continue;
    }
    if (component == u"..") {
      if (!read.components.empty()) read.components.pop_back();
      component.clear();
      continue;
    }
    take();
  }
  if (component == u"..") {
    if (!read.components.empty()) read.components.pop_back();
  } else {
    take();
  }
  return read;
}

// Whether inner, as Windows reads it, lies in folder or below it.
inline bool IsInside(const Text& inner, const Text& folder) {
  const ReadPath in = ReadWindowsPath(inner), out = ReadWindowsPath(folder);
  if (in.stream || in.root.empty() || in.root != out.root || in.components.size() < out.components.size())
    return false;
  for (std::size_t i = 0; i < out.components.size(); ++i)
    if (in.components[i] != out.components[i]) return false;
  return true;
}

// Whether path, as Windows reads it, is exactly one entry named leaf inside
// folder: leaf itself must read as the same name.
inline bool IsOneEntryInside(const Text& path, const Text& folder, const Text& leaf) {
  ReadPath expected = ReadWindowsPath(folder);
  expected.components.push_back(FoldCase(leaf));
  return !expected.stream && !expected.root.empty() && ReadWindowsPath(path) == expected;
}

}  // namespace quorvel::fuzz
