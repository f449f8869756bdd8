#include "ProgramLog.h"

#include "core/settings/LogPasswordSetting.h"
#include "log/LogKey.h"
#include "platform/win32/Win32CodePage.h"
#include "platform/win32/Win32DataProtection.h"
#include "platform/win32/Win32FileSystem.h"

namespace qvtest {

std::unique_ptr<qv::ReceiveLog> OpenLogAsTheProgramDoes(const qv::Text& dataFolder, qv::ReceiveLog::ClockFn now,
                                                        qv::LogOpenMode mode) {
  qv::win32::Win32FileSystem files;
  qv::win32::Win32CodePage codePage;
  qv::win32::Win32DataProtection protection;
  qv::ReceiveLogKeys keys(
      dataFolder, [&] { return qv::ReadLogPasswordSetting(files, codePage, dataFolder); }, protection, std::move(now),
      [&files](const qv::Text& path, const std::string& bytes) { return files.WriteFileAtomic(path, bytes); });
  return keys.Open(mode);
}

}  // namespace qvtest
