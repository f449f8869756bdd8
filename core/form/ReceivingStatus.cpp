#include "core/form/ReceivingStatus.h"

#include "platform/TextUtil.h"
#include "platform/VisibleText.h"

namespace qv {

Text StatusLine(const Text& status) { return status.empty() ? Text{} : u"接收暂停：" + status; }

Text JournalTimeText(const LocalTime& t) {
  return IntToText(t.year) + u"-" + TwoDigitText(t.month) + u"-" + TwoDigitText(t.day) + u" " + TwoDigitText(t.hour) + u":" +
         TwoDigitText(t.minute) + u":" + TwoDigitText(t.second);
}

PauseCells PauseCellsOf(const JournalEntry& entry) {
  Text offers;
  for (const HeldOffer& offer : entry.offers) {
    if (!offers.empty()) offers += u"；";
    // Offered names come from senders: their hidden characters shown.
    offers += WithHiddenCharactersShown(offer.name);
  }
  return {JournalTimeText(entry.time), entry.resumed ? u"恢复接收" : u"暂停接收", PauseCauseText(entry.cause),
          WithHiddenCharactersShown(entry.detail), offers};
}

}  // namespace qv
