#pragma once
// The five export formats and the naming rules of the export command: which
// extension a filter index means, when it is appended, and when to ask before
// overwriting.
#include <functional>
#include <optional>
#include <string_view>

#include "platform/Types.h"

namespace quorvel {

enum class ExportFormat { Xls = 1, Txt = 2, Csv = 3, Htm = 4, Rtf = 5 };

inline constexpr char16_t kExportFilter[] =
    u"Excel 文档 (*.xls)|*.XLS|文本文件 (*.txt)|*.TXT|Comma separated values (*.csv)|*.CSV|"
    u"HTML file (*.htm)|*.HTM|Word 文档 (*.rtf)|*.RTF";
inline constexpr char16_t kExportOverwriteQuestion[] = u"文件名已存在，是否覆盖   ";
inline constexpr char16_t kExportDoneNotice[] = u"导出成功  ";

// Filter index 1 to 5 of the save dialog; nothing for any other index.
std::optional<ExportFormat> ExportFormatFromFilterIndex(int filterIndex);
// "xls", "txt", ... (ASCII letters, any case); nothing for anything else.
std::optional<ExportFormat> ExportFormatFromName(std::string_view name);
// "xls", "txt", "csv", "htm", "rtf".
Text ExportExtension(ExportFormat format);

// The chosen name with "." and the extension appended unless its last three
// characters already are the extension (letter case ignored).
Text ExportFileName(const Text& chosenName, ExportFormat format);

struct ExportTarget {
  ExportFormat format = ExportFormat::Xls;
  Text fileName;
  bool askBeforeOverwrite = false;  // a file of that name exists
};

// The export's target for a name and filter index chosen in the save dialog;
// nothing when the export stops there (blank name, unknown filter index).
std::optional<ExportTarget> ChooseExportTarget(const Text& chosenName, int filterIndex,
                                               const std::function<bool(const Text&)>& fileExists);

}  // namespace quorvel
