#include "core/form/ReceivedFileOpen.h"

namespace qv {

bool DBGridEh1DblClick(Platform& p, const Text& file) {
  // FileExists is false for a folder: a received folder is never opened.
  if (file.empty() || !p.files.FileExists(file)) return false;
  return p.shell.ShellOpen(file);
}

}  // namespace qv
