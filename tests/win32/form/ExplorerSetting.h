#pragma once
// Explorer's "hide extensions of known file types" of the current user, as a
// Windows desktop has it: a Wine prefix may lack the value, or hold its key
// empty once a file dialog has been shown, and then switching receiving on
// warns that it could not be changed. Key and value are put back as found
// when the case ends.
#include <optional>

#include "platform/win32/WinApi.h"

namespace qvform {

class HideFileExtSetting {
 public:
  // Only remembers how it was found.
  HideFileExtSetting();
  explicit HideFileExtSetting(DWORD value);
  ~HideFileExtSetting();
  HideFileExtSetting(const HideFileExtSetting&) = delete;
  HideFileExtSetting& operator=(const HideFileExtSetting&) = delete;

  static std::optional<DWORD> Read();

 private:
  bool keyFound_ = false;
  std::optional<DWORD> found_;
};

}  // namespace qvform
