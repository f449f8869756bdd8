#pragma once
// The record grid's five columns: titles, widths and the text each cell shows.
// The exporters write exactly these cells.
#include <array>
#include <cstdint>

#include "log/ReceiveRow.h"
#include "platform/Types.h"

namespace quorvel {

inline constexpr std::size_t kGridColumnCount = 5;
using GridCells = std::array<Text, kGridColumnCount>;

// Column iDate, Nick, Name, QQ, Path, left to right.
inline constexpr std::array<const char16_t*, kGridColumnCount> kGridTitles = {u"日期", u"昵称", u"文件名", u"QQ",
                                                                              u"存放路径"};
inline constexpr std::array<std::int32_t, kGridColumnCount> kGridColumnWidths = {142, 99, 182, 76, 191};

// Nick, name, QQ and folder are shown with their hidden characters made
// visible (platform/VisibleText.h), here and in every export.
GridCells GridCellsOf(const ReceiveRow& row);

// The same page showing the offers not received (pending, failed, given up):
// date, nick, name and QQ as above, then how the offer stands and why.
inline constexpr std::size_t kUnfinishedColumnCount = 6;
using UnfinishedCells = std::array<Text, kUnfinishedColumnCount>;
inline constexpr std::array<const char16_t*, kUnfinishedColumnCount> kUnfinishedTitles = {
    u"日期", u"昵称", u"文件名", u"QQ", u"状态", u"原因"};
inline constexpr std::array<std::int32_t, kUnfinishedColumnCount> kUnfinishedColumnWidths = {142, 99, 182, 76, 70, 240};
// The menu entry that switches the page between the two views.
inline constexpr char16_t kShowUnfinishedCaption[] = u"显示未接收的文件";

UnfinishedCells UnfinishedCellsOf(const ReceiveRow& row);

}  // namespace quorvel
