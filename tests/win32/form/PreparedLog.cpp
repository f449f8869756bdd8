/*
 * Fills a receive log from a fixed list of rows and works out from the same list what the grid has
 * to show. The log takes its time from a lambda over a local stamp, which is set anew for each row
 * before the log is called.
 */
#include "PreparedLog.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "ProgramLog.h"
#include "log/ReceiveLog.h"
#include "platform/win32/WinApi.h"

namespace qvform {

namespace {

quorvel::Text ToText(const std::wstring& text) { return quorvel::Text(text.begin(), text.end()); }

quorvel::LocalTime Now() {
  SYSTEMTIME now{};
  ::GetLocalTime(&now);
  // The day of the week counts from Sunday as 0, as in the fixed rows: 2024/3/1, a Friday, has 5.
  return {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond, 0, now.wDayOfWeek};
}

// The grid's date column: yyyy/MM/dd hh:nn:ss.
std::wstring GridDate(const quorvel::LocalTime& t) {
  wchar_t text[32] = L"";
  // Pads with zeros: 2024, 3, 1, 9, 5, 7 gives 2024/03/01 09:05:07.
  std::swprintf(text, 32, L"%04d/%02d/%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
  return text;
}

}  // namespace

const std::vector<PreparedRow>& PreparedRows() {
  static const std::vector<PreparedRow> rows = {
      {L"10001", L"张三", L"报告.docx", L"C:\\收件\\张三\\", {2024, 3, 1, 9, 5, 7, 0, 5}, true},
      {L"10002", L"李四", L"photo 1.jpg", L"C:\\收件\\李四\\", {2024, 3, 2, 18, 30, 0, 0, 6}, true},
      {L"10004", L"赵六", L"未完成.zip", L"C:\\收件\\赵六\\", {2024, 3, 3, 8, 0, 0, 0, 0}, false},
      {L"10003", L"王五", L"清单,2024.xlsx", L"C:\\收件\\王五\\", {}, true},
  };
  return rows;
}

std::vector<ShownRow> WritePreparedLog(const std::wstring& dataFolder) {
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(dataFolder), error);
  const quorvel::Text folder = ToText(dataFolder);
  // Declared before the log, whose clock refers to it, so it outlives the log.
  quorvel::LocalTime stamp;
  auto log = quorvel::test::OpenLogAsTheProgramDoes(folder, [&] { return stamp; });
  if (!log->IsOpen()) return {};

  std::vector<ShownRow> shown;
  for (const PreparedRow& row : PreparedRows()) {
    stamp = row.stamp.year != 0 ? row.stamp : Now();
    const std::int32_t id = log->InsertOffer(ToText(row.qq), ToText(row.nick), ToText(row.name));
    if (!row.received) continue;
    log->SetTarget(id, ToText(row.folder), ToText(row.folder + row.name));
    log->MarkReceived(id);
    // Inserting at the front reverses the order: 10001, 10002, 10003 are returned as 10003, 10002,
    // 10001.
    shown.insert(shown.begin(), ShownRow{{GridDate(stamp), row.nick, row.name, row.qq, row.folder}});
  }
  return shown;
}

}  // namespace qvform
