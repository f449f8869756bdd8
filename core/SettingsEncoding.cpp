#include "core/SettingsEncoding.h"

#include "platform/TextUtil.h"

namespace qv {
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
  // Half a surrogate pair has no form in any file the program writes back:
  // it reads as U+FFFD, as the UTF-8 reader reads a broken sequence, so the
  // memo shows what the next save keeps.
  for (std::size_t i = 0; i < out.size(); ++i) {
    const bool high = out[i] >= 0xD800 && out[i] <= 0xDBFF, low = out[i] >= 0xDC00 && out[i] <= 0xDFFF;
    if (high && i + 1 < out.size() && out[i + 1] >= 0xDC00 && out[i + 1] <= 0xDFFF)
      ++i;
    else if (high || low)
      out[i] = 0xFFFD;
  }
  return out;
}

// The text as the program's readers have always taken it: up to its first
// zero. What follows could not be shown in a control, yet would still steer
// where files go or what a reply says.
Text UpToZero(Text text) {
  if (const auto zero = text.find(u'\0'); zero != Text::npos) text.resize(zero);
  return text;
}

}  // namespace

Text DecodeSettingsText(ICodePage& codePage, std::string_view bytes) {
  if (bytes.starts_with(kUtf8Bom)) return UpToZero(Utf8ToText(bytes.substr(kUtf8Bom.size())));
  if (bytes.starts_with(kUtf16LeBom)) return UpToZero(DecodeUtf16(bytes.substr(kUtf16LeBom.size()), false));
  if (bytes.starts_with(kUtf16BeBom)) return UpToZero(DecodeUtf16(bytes.substr(kUtf16BeBom.size()), true));
  return UpToZero(codePage.FromAnsi(bytes));
}

std::string EncodeSettingsText(ICodePage& codePage, const Text& text) {
  if (auto ansi = codePage.ToAnsi(text)) return *std::move(ansi);
  return std::string(kUtf8Bom) + TextToUtf8(text);
}

}  // namespace qv
