// The storage-folder field GlobalPath: choosing the folder and opening it.
#include "core/client/Environment.h"
#include "core/form/QuorvelFormModel.h"
#include "platform/WinConst.h"

namespace quorvel {

void QuorvelFormModel::ChooseStorageFolder() {
  if (!s_.callbacks.chooseFolder) return;
  FolderChooserRequest request;
  request.startFolder = controls_[u"GlobalPath"].text;
  const auto chosen = s_.callbacks.chooseFolder(request);
  if (!chosen) return;

  Text folder = *chosen;
  if (folder.empty() || folder.back() != u'\\') folder += u'\\';
  controls_[u"GlobalPath"].text = folder;
  s_.view.ShowControl(controls_[u"GlobalPath"]);

  s_.view.SuppressCriticalErrorBoxes();
  // Kept all the same: the folder may be a drive that comes back later.
  if (!s_.platform.files.DirectoryExists(folder))
    s_.platform.notices.MessageBox(s_.view.ApplicationWindow(), kBadFolderNotice, kNoticeCaption,
                                   win::MB_OK | win::MB_ICONWARNING);
}

void QuorvelFormModel::OpenStorageFolder() { s_.platform.shell.ShellOpen(controls_[u"GlobalPath"].text); }

}  // namespace quorvel
