#include "core/settings/SettingsEncoding.h"

#include "platform/TextUtil.h"

namespace quorvel {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeBom = "\xFF\xFE";
constexpr std::string_view kUtf16BeBom = "\xFE\xFF";

Text DecodeUtf16(std::string_view bytes, bool bigEndian) {
  Text out;
  out.reserve(bytes.size() / 2);
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto first = static_cast<unsigned char>(bytes[i]);
    const auto second = static_cast<unsigned char>(bytes[i + 1]);
    out.push_back(static_cast<char16_t>(bigEndian ? (first << 8) | second : (second << 8) | first));
  }
  return out;
}

// The text as the window can show it and the next save keeps it:
//  - up to its first zero, as the program's readers have always taken it:
//    what follows could not be shown in a control, yet would still steer
//    where files go or what a reply says;
//  - half a surrogate pair (in UTF-16, or a surrogate written as UTF-8) as
//    U+FFFD: no file the program writes can hold it.
Text AsShown(Text text) {
  if (const auto zero = text.find(u'\0'); zero != Text::npos) text.resize(zero);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1]))
      ++i;
    else if (IsHighSurrogate(text[i]) || IsLowSurrogate(text[i]))
      text[i] = 0xFFFD;
  }
  return text;
}

}  // namespace

Text DecodeSettingsText(ICodePage& codePage, std::string_view bytes) {
  if (bytes.starts_with(kUtf8Bom)) return AsShown(Utf8ToText(bytes.substr(kUtf8Bom.size())));
  if (bytes.starts_with(kUtf16LeBom)) return AsShown(DecodeUtf16(bytes.substr(kUtf16LeBom.size()), false));
  if (bytes.starts_with(kUtf16BeBom)) return AsShown(DecodeUtf16(bytes.substr(kUtf16BeBom.size()), true));
  return AsShown(codePage.FromAnsi(bytes));
}

std::string EncodeSettingsText(ICodePage& codePage, const Text& text) {
  if (auto ansi = codePage.ToAnsi(text)) return *std::move(ansi);
  return std::string(kUtf8Bom) + TextToUtf8(text);
}

}  // namespace quorvel
