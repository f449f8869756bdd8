/*
 * Turns chat titles, nicks and offered names into text fit for a path, and picks targets that are
 * still free. A template is filled token by token, with nick and offered name cleaned before they
 * go in. The expanded result then serves as the name for which a free target is sought, by
 * counting up from 1.
 */
#include "core/NameTemplate.h"

#include <array>
#include <cstdio>

#include "platform/QQClient.h"
#include "platform/TextUtil.h"

namespace qv {

namespace {

constexpr std::u16string_view kRemovalSet = u"\"*/:<>?\\|";

Text Digits(int value, int width) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*d", width, value);
  return Utf8ToText(buf);
}

void ReplaceAll(Text& text, std::u16string_view token, const Text& value) {
  // The search resumes behind the inserted value, so a value that contains the token itself cannot
  // loop forever.
  for (std::size_t pos = text.find(token); pos != Text::npos; pos = text.find(token, pos + value.size()))
    text.replace(pos, token.size(), value);
}

bool IsDeviceName(const Text& name) {
  // Windows maps these names to devices whatever extension follows.
  const auto dot = name.find(u'.');
  // The base ends at the first dot, so "nul.tar.gz" is tested as "NUL"; without a dot the whole
  // name is taken.
  Text base = UpperCaseAscii(name.substr(0, dot));
  while (!base.empty() && base.back() == u' ') base.pop_back();
  static const std::array<std::u16string_view, 4> plain = {u"CON", u"PRN", u"AUX", u"NUL"};
  for (auto d : plain)
    if (base == d) return true;
  // Only the digits 1 to 9 count here: COM1 matches, COM10 and COM0 do not.
  if (base.size() == 4 && (base.starts_with(u"COM") || base.starts_with(u"LPT")) && base[3] >= u'1' && base[3] <= u'9')
    return true;
  return false;
}

// Trailing dots and blanks are dropped by Windows itself, so "a.txt." and
// "a.txt" would be the same file and ".." the parent folder.
Text NeutralizeSpecialName(Text name) {
  // An empty name stays empty; only one that trimming has emptied becomes "_".
  if (name.empty()) return name;
  while (!name.empty() && (name.back() == u'.' || name.back() == u' ')) name.pop_back();
  if (name.empty()) return u"_";
  if (IsDeviceName(name)) return u"_" + name;
  return name;
}

}  // namespace

Text ChatTitleToNick(const Text& title) {
  const auto mark = title.find(qq::kGroupTitleMark);
  // Both marks are required, so a contact whose title holds just one of them keeps the full title.
  if (mark != Text::npos && ContainsText(title, qq::kGroupTitleSession)) return title.substr(0, mark);
  return title;
}

Text CleanNick(const Text& nick) {
  Text out;
  out.reserve(nick.size());
  for (char16_t c : nick)
    if (kRemovalSet.find(c) == std::u16string_view::npos) out.push_back(c);
  // This must follow the removal, which can itself produce a special name: "CO:N" becomes "CON"
  // and then "_CON".
  return NeutralizeSpecialName(std::move(out));
}

Text SafeOfferedName(const Text& name) {
  Text out = name;
  for (auto& c : out)
    if (kRemovalSet.find(c) != std::u16string_view::npos) c = u'_';
  return NeutralizeSpecialName(std::move(out));
}

Text ExpandNameTemplate(Platform& p, const Text& tmpl, const TSaveFile& offer) {
  Text result = tmpl;
  const LocalTime now = p.clock.Now();
  const Text year = Digits(now.year, 4), month = Digits(now.month, 2), day = Digits(now.day, 2);
  ReplaceAll(result, u"<日期>", year + u"-" + month + u"-" + day);
  // The cleaned nick has no < or > left, so it cannot bring in a token for the later replacements.
  ReplaceAll(result, u"<昵称>", CleanNick(offer.Nick));
  ReplaceAll(result, u"<QQ>", offer.QQ);
  ReplaceAll(result, u"<年>", year);
  ReplaceAll(result, u"<月>", month);
  ReplaceAll(result, u"<日>", day);
  // Last, so token-like text in the offered name is never expanded.
  ReplaceAll(result, u"<文件名>", SafeOfferedName(offer.RevFile));
  return result;
}

Text UniqueTargetName(Platform& p, const Text& folder, const Text& name, const TargetInUse& inUse) {
  if (!p.files.DirectoryExists(folder)) p.files.ForceDirectories(folder);
  const auto used = [&inUse](const Text& path) { return inUse && inUse(path); };

  const auto lastSep = name.find_last_of(u"\\:");
  const auto lastDot = name.find_last_of(u'.');
  // A dot before the last separator belongs to a folder: "a.b\c" has no extension and takes the
  // folder branch below.
  const bool hasExtension = lastDot != Text::npos && (lastSep == Text::npos || lastDot > lastSep);
  if (hasExtension) {
    const Text extension = name.substr(lastDot);
    const std::size_t baseStart = lastSep == Text::npos ? 0 : lastSep + 1;
    const Text base = name.substr(baseStart, lastDot - baseStart);
    Text target = folder + base + extension;
    // With a.txt on disk and a(1).txt given to a running transfer, the result is a(2).txt.
    for (std::int64_t n = 1; p.files.FileExists(target) || used(target); ++n)
      target = folder + base + u"(" + IntToText(n) + u")" + extension;
    return target;
  }

  // A folder offer arrives as folder + name.
  if (!p.files.DirectoryExists(folder + name) && !used(folder + name)) return folder;
  Text candidate;
  for (std::int64_t n = 1;; ++n) {
    candidate = folder + name + u"(" + IntToText(n) + u")";
    // The offered folder keeps its name inside the numbered one, so a running transfer's path to
    // check is photos(1)\photos.
    if (!p.files.DirectoryExists(candidate) && !used(candidate + u"\\" + name)) break;
  }
  p.files.ForceDirectories(candidate);
  // Unlike a file's full path, this is the folder to save into; the caller appends the name.
  return candidate + u"\\";
}

}  // namespace qv
