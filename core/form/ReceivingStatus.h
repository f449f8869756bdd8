#pragma once
// What the window, the tray tip and the record page show of receiving's
// pauses (records/ReceivingJournal.h): the causes that hold now, and the
// journal of every pause and resume with the offers each held back.
#include <array>
#include <cstdint>

#include "core/records/ReceivingJournal.h"
#include "platform/Types.h"

namespace qv {

// The status line's (and the tray tip's) part for the causes that hold
// receiving back (ReceivingJournal::StatusText); empty when none holds.
Text StatusLine(const Text& status);

// The record page's view of the journal, newest first.
inline constexpr char16_t kShowPausesCaption[] = u"显示接收暂停记录";
inline constexpr std::size_t kPauseColumnCount = 5;
using PauseCells = std::array<Text, kPauseColumnCount>;
inline constexpr std::array<const char16_t*, kPauseColumnCount> kPauseTitles = {u"时间", u"事件", u"原因", u"详情",
                                                                                u"涉及的文件"};
inline constexpr std::array<std::int32_t, kPauseColumnCount> kPauseColumnWidths = {142, 70, 120, 150, 240};
PauseCells PauseCellsOf(const JournalEntry& entry);

// "yyyy-MM-dd hh:nn:ss".
Text JournalTimeText(const LocalTime& time);

}  // namespace qv
