/*
 * Asks the platform to mark a received file, or the files found in a received folder, as coming
 * from the Internet, and turns the outcomes into one note for the row. MarkReceivedFromChat builds
 * the source text once, lets Mark or MarkFolder add up outcomes in one MarkCount, and words the
 * note from it. A file that fails is counted and the walk goes on.
 */
#include "core/watching/ReceivedFileMark.h"

#include <vector>

#include "platform/TextUtil.h"

namespace quorvel {

namespace {

bool Unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

// Works on UTF-8 bytes: 中 is E4 B8 AD and becomes %E4%B8%AD. A "/" or "%" in the input is escaped
// too, so the "/" that ChatSourceText adds still parts the account from the nick.
Text PercentEncoded(const Text& text) {
  static constexpr char16_t kHex[] = u"0123456789ABCDEF";
  Text out;
  for (const unsigned char c : TextToUtf8(text)) {
    if (Unreserved(c)) {
      out.push_back(static_cast<char16_t>(c));
    } else {
      out.push_back(u'%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0xF]);
    }
  }
  return out;
}

struct MarkCount {
  int notMarked = 0;
  int removed = 0;
  std::uint32_t firstError = 0;
};

void Mark(Platform& p, const Text& file, const Text& source, MarkCount& count) {
  const FileMark mark = p.fileOrigin.MarkFromInternet(file, source);
  if (mark.outcome == FileMarkOutcome::Removed) {
    ++count.removed;
  } else if (mark.outcome == FileMarkOutcome::NotMarked) {
    // Only the first failure's error is kept; later ones just raise the count.
    if (count.notMarked++ == 0) count.firstError = mark.error;
  }
}

// Every file below folder, depth first; a folder that cannot be listed has
// nothing to mark.
void MarkFolder(Platform& p, const Text& folder, const Text& source, MarkCount& count) {
  std::vector<std::pair<Text, int>> pending{{folder, 0}};
  while (!pending.empty()) {
    // A copy, since pop_back destroys the element and emplace_back may move the rest.
    const auto [dir, depth] = pending.back();
    pending.pop_back();
    const Text prefix = dir.ends_with(u'\\') ? dir : dir + u"\\";
    for (const Text& name : p.files.ListDirectory(dir)) {
      const Text path = prefix + name;
      if (p.files.DirectoryExists(path)) {
        if (depth < kMarkFolderDepth) pending.emplace_back(path, depth + 1);
      } else if (p.files.FileExists(path)) {
        Mark(p, path, source, count);
      }
    }
  }
}

}  // namespace

Text ChatSourceText(const Text& qq, const Text& nick) {
  return u"qq-chat:" + PercentEncoded(qq) + u"/" + PercentEncoded(nick);
}

std::optional<Text> MarkReceivedFromChat(Platform& p, const Text& target, const Text& qq, const Text& nick) {
  const Text source = ChatSourceText(qq, nick);
  MarkCount count;
  const bool folder = p.files.DirectoryExists(target);
  if (folder)
    MarkFolder(p, target, source, count);
  else
    Mark(p, target, source, count);

  // Both parts can apply to a folder: 2 files not marked, the first with error 5, and 1 removed
  // give "2个文件未能标记为来自互联网（错误5）；杀毒软件删除了其中1个文件".
  Text note;
  if (count.notMarked > 0) {
    note = folder ? IntToText(count.notMarked) + u"个文件未能标记为来自互联网" : Text(u"未能标记为来自互联网的文件");
    if (count.firstError != 0) note += u"（错误" + IntToText(count.firstError) + u"）";
  }
  if (count.removed > 0) {
    if (!note.empty()) note += u"；";
    note += folder ? u"杀毒软件删除了其中" + IntToText(count.removed) + u"个文件" : Text(u"杀毒软件删除了该文件");
  }
  if (note.empty()) return std::nullopt;
  return note;
}

}  // namespace quorvel
