/*
 * Builds the wording for a receive log that did not open and the name an unreadable one is kept
 * under. These functions only return text; renaming, retrying and asking are left to the caller.
 */
#include "core/form/ReceiveLogNotice.h"

#include "platform/TextUtil.h"

namespace quorvel {

namespace {

constexpr char16_t kUntouched[] =
    u"这个文件没有被改动，设置也不会被改动。在它打开之前，收到的文件照常保存，但不记入接收记录。\r\n\r\n";

}  // namespace

Text AsideLogName(const Text& logPath, const LocalTime& now) {
  // Either kind of slash ends the folder part; a path without one is taken whole as the name.
  const std::size_t slash = logPath.find_last_of(u"\\/");
  const Text logName = slash == Text::npos ? logPath : logPath.substr(slash + 1);
  // The year goes in as two pairs, since each part is written as two digits: 2026 gives "20" and
  // "26".
  return logName + u"." + TwoDigitText(now.year / 100) + TwoDigitText(now.year % 100) + TwoDigitText(now.month) +
         TwoDigitText(now.day) + u"-" + TwoDigitText(now.hour) + TwoDigitText(now.minute) +
         TwoDigitText(now.second) + u".old";
}

Text UnreadableLogNotice(const LogOpenFailure& failure, const Text& asideName) {
  return u"接收记录文件无法打开：\r\n" + failure.file +
         u"\r\n\r\n它可能已损坏、不是本软件的接收记录，或是用别的密码加密的。" + kUntouched +
         u"是否把它改名为“" + asideName +
         u"”保留在原处，并新建一个接收记录？\r\n选“否”则本次不作处理，下次启动时再提示。";
}

Text UnavailableLogNotice(const LogOpenFailure& failure) {
  return u"接收记录文件正被其他程序占用，或者无法访问：\r\n" + failure.file + u"\r\n\r\n" + kUntouched +
         u"请关闭占用它的程序后点“重试”；点“取消”则本次不再尝试，下次启动时再打开。";
}

}  // namespace quorvel
