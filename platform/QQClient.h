#pragma once
// What the program relies on of the QQ client: its process image, window
// classes and sizes, the names in its accessible trees, its dialogs and the
// marker window that carries the QQ number. Every other unit takes these from
// here.
#include <cstdint>

namespace quorvel::qq {

inline constexpr char16_t kExeName[] = u"QQ.exe";  // compared without regard to case
inline constexpr char16_t kWindowClass[] = u"TXGuiFoundation";

// A visible client window at least this large is a chat window.
inline constexpr std::int32_t kChatMinWidth = 598;
inline constexpr std::int32_t kChatMinHeight = 522;
// The small popup that offers "另存为" on its own.
inline constexpr std::int32_t kPopupWidth = 220;
inline constexpr std::int32_t kPopupHeight = 135;

// Group sessions are titled like "张三等3人会话": the nick ends before "等".
inline constexpr char16_t kGroupTitleMark[] = u"等";
inline constexpr char16_t kGroupTitleSession[] = u"会话";

// Hidden marker window: its title holds the QQ number after "prefix_".
inline constexpr char16_t kMarkerTitle[] = u"qqexchangewnd_shortcut_prefix";
inline constexpr char16_t kMarkerNumberLead[] = u"prefix_";

// Accessible tree of a chat window.
inline constexpr std::int32_t kRoleListItem = 34;
inline constexpr std::int32_t kRolePushButton = 43;
inline constexpr std::int32_t kRoleStaticText = 41;
inline constexpr char16_t kActionSaveAs[] = u"另存为";
inline constexpr char16_t kActionContinue[] = u"继续接收";
inline constexpr char16_t kMessageView[] = u"MsgView";
inline constexpr char16_t kSearchBoxMark[] = u"搜索";
// A link ends its level of the walk. Told by its role number: the role text
// is the system's and follows its display language.
inline constexpr std::int32_t kRoleLink = 30;
// The link's role text on a Chinese system, as the literal walk compares it.
inline constexpr char16_t kLinkRoleText[] = u"链接";

// Dialogs the client opens for an accepted offer.
inline constexpr char16_t kDialogClass[] = u"#32770";
inline constexpr char16_t kSaveAsDialogTitle[] = u"另存为";
inline constexpr char16_t kBrowseFolderDialogTitle[] = u"浏览文件夹";
inline constexpr char16_t kNameBoxComboClass[] = u"ComboBox";
inline constexpr char16_t kNameBoxEditClass[] = u"Edit";
inline constexpr char16_t kButtonClass[] = u"Button";
inline constexpr char16_t kConfirmSave[] = u"保存";
inline constexpr char16_t kConfirmOk[] = u"确定";
// A batch of six or more offers is saved through one folder dialog, opened by
// a click this far left of the window's right edge and above its bottom.
inline constexpr std::int32_t kBatchThreshold = 6;
inline constexpr std::int32_t kBatchClickFromRight = 140;
inline constexpr std::int32_t kBatchClickFromBottom = 20;

// While a file arrives, the client writes it under the target's name with
// this extension.
inline constexpr char16_t kTransferExtension[] = u".tmp";

}  // namespace quorvel::qq
