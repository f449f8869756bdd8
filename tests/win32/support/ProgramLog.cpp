/*
 * Sets up the Win32 file, code page and data protection services as locals, gives them to a
 * ReceiveLogKeys together with callbacks that read the password setting and write files
 * atomically, and has it open the log in the requested mode.
 */
#include "ProgramLog.h"

#include "core/settings/LogPasswordSetting.h"
#include "log/LogKey.h"
#include "platform/win32/Win32CodePage.h"
#include "platform/win32/Win32DataProtection.h"
#include "platform/win32/Win32FileSystem.h"

namespace quorvel::test {

std::unique_ptr<quorvel::ReceiveLog> OpenLogAsTheProgramDoes(const quorvel::Text& dataFolder, quorvel::ReceiveLog::ClockFn now,
                                                        quorvel::LogOpenMode mode) {
  // The callbacks hold references to files and codePage, so both are declared before keys and
  // destroyed after it.
  quorvel::win32::Win32FileSystem files;
  quorvel::win32::Win32CodePage codePage;
  quorvel::win32::Win32DataProtection protection;
  quorvel::ReceiveLogKeys keys(
      dataFolder, [&] { return quorvel::ReadLogPasswordSetting(files, codePage, dataFolder); }, protection, std::move(now),
      [&files](const quorvel::Text& path, const std::string& bytes) { return files.WriteFileAtomic(path, bytes); });
  return keys.Open(mode);
}

}  // namespace quorvel::test
