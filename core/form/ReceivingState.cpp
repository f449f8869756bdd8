/*
 * Keeps the hindrances that hold at the moment as a set and renders them as one line of text,
 * falling back to the normal-receiving text when the set is empty.
 */
#include "core/form/ReceivingState.h"

namespace qv {

Text HindranceText(ReceivingHindrance hindrance) {
  switch (hindrance) {
    case ReceivingHindrance::SleepNotPrevented: return u"无法阻止电脑睡眠,睡眠时不能接收文件";
    case ReceivingHindrance::ClientNotRunning: return u"QQ没有运行,等待QQ启动";
    case ReceivingHindrance::NoChatWindow: return u"没有找到QQ聊天窗口";
  }
  return {};
}

bool ReceivingState::Set(ReceivingHindrance hindrance, bool present) {
  // The second of insert and the count from erase are true only for a real change, so setting a
  // present hindrance again or removing an absent one gives false.
  return present ? present_.insert(hindrance).second : present_.erase(hindrance) != 0;
}

Text ReceivingState::StatusText() const {
  if (present_.empty()) return kReceivingNormally;
  Text text;
  // The client before its windows, both before what only may come.
  for (const ReceivingHindrance hindrance : {ReceivingHindrance::ClientNotRunning, ReceivingHindrance::NoChatWindow,
                                             ReceivingHindrance::SleepNotPrevented}) {
    if (!Has(hindrance)) continue;
    if (!text.empty()) text += u"; ";
    text += HindranceText(hindrance);
  }
  return text;
}

}  // namespace qv
