/*
 * Maps save dialog choices and format names to an ExportFormat and works out the final file name.
 * ChooseExportTarget ties the steps together: it rejects a blank name or unknown index, then
 * completes the name, then asks whether that file exists.
 */
#include "log/export/ExportFormat.h"

#include "platform/TextUtil.h"

namespace quorvel {

std::optional<ExportFormat> ExportFormatFromFilterIndex(int filterIndex) {
  if (filterIndex < 1 || filterIndex > 5) return std::nullopt;
  // The cast relies on the enum's values being 1 to 5 in the order of the filter entries.
  return static_cast<ExportFormat>(filterIndex);
}

std::optional<ExportFormat> ExportFormatFromName(std::string_view name) {
  const Text upper = UpperCaseAscii(Utf8ToText(name));
  for (int index = 1; index <= 5; ++index) {
    const auto format = static_cast<ExportFormat>(index);
    if (upper == UpperCaseAscii(ExportExtension(format))) return format;
  }
  return std::nullopt;
}

Text ExportExtension(ExportFormat format) {
  switch (format) {
    case ExportFormat::Xls: return u"xls";
    case ExportFormat::Txt: return u"txt";
    case ExportFormat::Csv: return u"csv";
    case ExportFormat::Htm: return u"htm";
    case ExportFormat::Rtf: return u"rtf";
  }
  return {};
}

Text ExportFileName(const Text& chosenName, ExportFormat format) {
  const Text extension = ExportExtension(format);
  const std::u16string_view name(chosenName);
  // A name under three characters is compared whole. For Xls, "log.XLS" stays as it is, while
  // "a.txt" becomes "a.txt.xls".
  const std::u16string_view lastThree = name.size() >= 3 ? name.substr(name.size() - 3) : name;
  if (UpperCaseAscii(lastThree) == UpperCaseAscii(extension)) return chosenName;
  return chosenName + u"." + extension;
}

std::optional<ExportTarget> ChooseExportTarget(const Text& chosenName, int filterIndex,
                                               const std::function<bool(const Text&)>& fileExists) {
  if (TrimText(chosenName).empty()) return std::nullopt;
  const auto format = ExportFormatFromFilterIndex(filterIndex);
  if (!format) return std::nullopt;
  ExportTarget target;
  target.format = *format;
  target.fileName = ExportFileName(chosenName, *format);
  // Tests the completed name, since that is the file the export would overwrite.
  target.askBeforeOverwrite = fileExists(target.fileName);
  return target;
}

}  // namespace quorvel
