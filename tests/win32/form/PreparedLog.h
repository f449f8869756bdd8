#pragma once
// A receive log with known rows, written into the data folder before the
// program starts, the way the program itself opens it (same file, same
// password setting). check_export_libreoffice.sh expects these rows too.
#include <string>
#include <vector>

#include "platform/Types.h"

namespace qvform {

struct PreparedRow {
  std::wstring qq;
  std::wstring nick;
  std::wstring name;
  std::wstring folder;
  quorvel::LocalTime stamp;  // year 0: the moment the log is written
  bool received = true;
};

// Oldest first, as the offers arrived: two received on fixed days, one that
// never finished, one received today.
const std::vector<PreparedRow>& PreparedRows();

struct ShownRow {
  std::wstring cells[5];  // date, nick, name, QQ, folder: the grid's columns
};

// Writes the rows into the log in dataFolder; the received ones as the grid
// must show them, newest first. Empty when the log could not be written.
std::vector<ShownRow> WritePreparedLog(const std::wstring& dataFolder);

}  // namespace qvform
