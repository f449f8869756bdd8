/*
 * Turns the journal's open pauses into the status line, and a journal entry into the five cells of
 * a table row. The status line is built in two parts, the listed pause causes under one prefix and
 * then the causes that bring their own wording.
 */
#include "core/form/ReceivingStatus.h"

#include <algorithm>
#include <iterator>

#include "platform/TextUtil.h"
#include "platform/VisibleText.h"

namespace quorvel {

Text StatusLine(const Text& status) { return status.empty() ? Text{} : u"接收暂停：" + status; }

Text ReceivingStatusText(const ReceivingJournal& journal) {
  // These causes are left out of the prefixed list and added after it, in this array's order, so
  // neither is shown twice.
  constexpr PauseCause kOwnWords[] = {PauseCause::ClientGone, PauseCause::SleepRefused};
  Text paused;
  for (const PauseCause cause : journal.Holding()) {
    if (std::find(std::begin(kOwnWords), std::end(kOwnWords), cause) != std::end(kOwnWords)) continue;
    if (!paused.empty()) paused += u"，";
    paused += PauseCauseText(cause);
  }
  // With no other cause holding, paused is empty and StatusLine adds no prefix, so the line can
  // start with a cause's own words.
  Text text = StatusLine(paused);
  for (const PauseCause cause : kOwnWords) {
    const Text words = journal.Wording(cause);
    if (words.empty()) continue;
    if (!text.empty()) text += u"; ";
    text += words;
  }
  return text.empty() ? Text(kReceivingNormally) : text;
}

Text JournalTimeText(const LocalTime& t) {
  return IntToText(t.year) + u"-" + TwoDigitText(t.month) + u"-" + TwoDigitText(t.day) + u" " +
         TwoDigitText(t.hour) + u":" + TwoDigitText(t.minute) + u":" + TwoDigitText(t.second);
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

}  // namespace quorvel
