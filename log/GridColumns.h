#pragma once
// The record grid's five columns: titles, widths and the text each cell shows.
// The exporters write exactly these cells.
#include <array>
#include <cstdint>

#include "log/ReceiveRow.h"
#include "platform/Types.h"

namespace qv {

inline constexpr std::size_t kGridColumnCount = 5;
using GridCells = std::array<Text, kGridColumnCount>;

// Column iDate, Nick, Name, QQ, Path, left to right.
inline constexpr std::array<const char16_t*, kGridColumnCount> kGridTitles = {u"日期", u"昵称", u"文件名", u"QQ",
                                                                              u"存放路径"};
inline constexpr std::array<std::int32_t, kGridColumnCount> kGridColumnWidths = {142, 99, 182, 76, 191};

GridCells GridCellsOf(const ReceiveRow& row);

}  // namespace qv
