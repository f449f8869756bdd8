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
  return out;
}

}  // namespace

Text DecodeSettingsText(ICodePage& codePage, std::string_view bytes) {
  if (bytes.starts_with(kUtf8Bom)) return Utf8ToText(bytes.substr(kUtf8Bom.size()));
  if (bytes.starts_with(kUtf16LeBom)) return DecodeUtf16(bytes.substr(kUtf16LeBom.size()), false);
  if (bytes.starts_with(kUtf16BeBom)) return DecodeUtf16(bytes.substr(kUtf16BeBom.size()), true);
  return codePage.FromAnsi(bytes);
}

std::string EncodeSettingsText(ICodePage& codePage, const Text& text) {
  if (auto ansi = codePage.ToAnsi(text)) return *std::move(ansi);
  return std::string(kUtf8Bom) + TextToUtf8(text);
}

}  // namespace qv
