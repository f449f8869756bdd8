#pragma once
// What the window, the tray tip and the record page show of receiving's
// pauses (records/ReceivingJournal.h): the causes that hold now, and the
// journal of every pause and resume with the offers each held back.
#include <array>
#include <cstdint>

#include "core/records/ReceivingJournal.h"
#include "platform/Types.h"

namespace quorvel {

// The status line's (and the tray tip's) part for the causes that hold
// receiving back (ReceivingJournal::StatusText); empty when none holds.
Text StatusLine(const Text& status);

// The system's own words for what holds receiving back outside the files'
// way: the client and the system's sleep, each a pause of the journal.
inline constexpr char16_t kReceivingNormally[] = u"正在自动接收";
inline constexpr char16_t kSleepNotPreventedText[] = u"无法阻止电脑睡眠,睡眠时不能接收文件";
inline constexpr char16_t kClientNotRunningText[] = u"QQ没有运行,等待QQ启动";
inline constexpr char16_t kNoChatWindowText[] = u"没有找到QQ聊天窗口";
// The system drops whatever a program posts to one that runs with higher
// rights; the user mends it by starting QQ normally again.
inline constexpr char16_t kClientAboveUsText[] =
    u"QQ以管理员身份运行，Quorvel无法操作它。请以普通方式重新启动QQ，或以管理员身份运行Quorvel";

// The status line while receiving, from the journal's open pauses alone: the
// pauses of the files' way first (no file comes while one holds, whatever
// else stands), then the client's and the sleep's own words, or that
// receiving goes on.
Text ReceivingStatusText(const ReceivingJournal& journal);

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

}  // namespace quorvel
