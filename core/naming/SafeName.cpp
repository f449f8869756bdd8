#include "core/naming/SafeName.h"

#include <array>
#include <string_view>

#include "platform/TextUtil.h"

namespace quorvel {

namespace {

// What a Windows file name may not hold; a nick loses these, an offered name
// has them replaced.
constexpr std::u16string_view kRemovalSet = u"\"*/:<>?\\|";

// C0 controls, DEL and C1 controls: no Windows name may hold the first, and
// none of them shows as what it is.
bool IsControl(char16_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// Marks that turn the text after them around, so "gpj.exe" shows as "exe.jpg".
bool IsBidiControl(char16_t c) {
  return c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// Blanks that a dialog or the shell may trim from either end of a name.
bool IsBlankUnit(char16_t c) {
  return c == 0x20 || c == 0xA0 || c == 0x1680 || c == 0x180E || (c >= 0x2000 && c <= 0x200B) || c == 0x202F ||
         c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

// Every unit that cannot stand in a name as itself becomes "_"; with
// dropRemovalSet the nine characters of kRemovalSet are taken out instead.
Text ReplaceUnsafeUnits(const Text& name, bool dropRemovalSet) {
  Text out;
  out.reserve(name.size());
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char16_t c = name[i];
    if (IsHighSurrogate(c) && i + 1 < name.size() && IsLowSurrogate(name[i + 1])) {
      out.push_back(c);
      out.push_back(name[++i]);
      continue;
    }
    if (kRemovalSet.find(c) != std::u16string_view::npos) {
      if (!dropRemovalSet) out.push_back(u'_');
      continue;
    }
    const bool unpaired = IsHighSurrogate(c) || IsLowSurrogate(c);
    out.push_back(unpaired || IsControl(c) || IsBidiControl(c) ? u'_' : c);
  }
  return out;
}

bool IsDotOrBlank(char16_t c) { return c == u'.' || IsBlankUnit(c); }

Text TrimDotsAndBlanks(const Text& name) {
  std::size_t first = 0, last = name.size();
  while (first < last && IsDotOrBlank(name[first])) ++first;
  while (last > first && IsDotOrBlank(name[last - 1])) --last;
  return name.substr(first, last - first);
}

// The extension's start (its dot), when the dot has a base before it.
std::size_t ExtensionDot(const Text& name) {
  const auto dot = name.find_last_of(u'.');
  return dot == Text::npos || dot == 0 ? Text::npos : dot;
}

// Extensions the shell acts on by itself: shortcuts, DLL redirection beside an
// executable, internet shortcuts, Explorer commands, libraries, search
// connectors, themes and settings shortcuts (which make Explorer reach out to
// a path or server they name as soon as a folder holding them is viewed), and
// class ids that make a name open as a shell folder.
bool IsShellIntegratedExtension(const Text& name) {
  const auto dot = ExtensionDot(name);
  if (dot == Text::npos) return false;
  const Text ext = UpperCaseAscii(std::u16string_view(name).substr(dot + 1));
  static const std::array<std::u16string_view, 10> acted = {
      u"LNK",   u"LOCAL",     u"URL",              u"SCF",        u"LIBRARY-MS", u"SEARCHCONNECTOR-MS",
      u"THEME", u"THEMEPACK", u"DESKTOPTHEMEPACK", u"SETTINGCONTENT-MS"};
  for (auto a : acted)
    if (ext == a) return true;
  return ext.size() >= 2 && ext.front() == u'{' && ext.back() == u'}';
}

// At most units of text, never ending between the halves of a surrogate pair.
Text CutUnits(const Text& text, std::size_t units) {
  if (text.size() <= units) return text;
  if (units > 0 && IsHighSurrogate(text[units - 1])) --units;
  return text.substr(0, units);
}

}  // namespace

bool IsDeviceName(const Text& name) {
  Text base = UpperCaseAscii(std::u16string_view(name).substr(0, name.find(u'.')));
  while (!base.empty() && IsBlankUnit(base.back())) base.pop_back();
  static const std::array<std::u16string_view, 7> plain = {u"CON",    u"PRN",     u"AUX",   u"NUL",
                                                            u"CONIN$", u"CONOUT$", u"CLOCK$"};
  for (auto d : plain)
    if (base == d) return true;
  if (base.size() != 4 || !(base.starts_with(u"COM") || base.starts_with(u"LPT"))) return false;
  // Windows counts the superscript digits one to three as port numbers too.
  const char16_t n = base[3];
  return (n >= u'0' && n <= u'9') || n == u'\u00B9' || n == u'\u00B2' || n == u'\u00B3';
}

Text FitName(const Text& name, std::size_t maxUnits) {
  if (name.size() <= maxUnits) return name;
  const auto dot = ExtensionDot(name);
  if (dot != Text::npos && name.size() - dot < maxUnits) {
    const Text ext = name.substr(dot);
    const Text base = CutUnits(name.substr(0, dot), maxUnits - ext.size());
    if (!base.empty()) return base + ext;
  }
  // No extension worth keeping, or no room for a base before it.
  Text fitted = CutUnits(name, maxUnits);
  while (!fitted.empty() && IsDotOrBlank(fitted.back())) fitted.pop_back();
  return fitted;
}

Text SafeOfferedName(const Text& name) {
  Text safe = TrimDotsAndBlanks(ReplaceUnsafeUnits(name, false));
  if (safe.empty()) return u"_";
  if (IsDeviceName(safe)) safe.insert(safe.begin(), u'_');
  if (IsShellIntegratedExtension(safe)) safe += u".download";
  return FitName(safe, kMaxNameUnits);
}

Text CleanNick(const Text& nick) {
  const Text kept = ReplaceUnsafeUnits(nick, true);
  if (kept.empty()) return kept;
  Text safe = TrimDotsAndBlanks(kept);
  if (safe.empty()) return u"_";
  if (IsDeviceName(safe)) safe.insert(safe.begin(), u'_');
  return FitName(safe, kMaxNameUnits);
}

}  // namespace quorvel
