/*
 * Tracks file offers met in chat windows and decides which may be tried, when a failed one is
 * tried again and when one is forgotten. Admit finds or makes the entry for a key and hands out a
 * ticket; the ticket then reports back through Saved, Received, Failed or Declined, which move the
 * entry between stages. Tickets and ledger share the entries under the ledger's one mutex. Stage
 * changes in and out of InBatch also adjust per-window counts, so asking whether a window has a
 * batch needs no walk. ForgetEnded and WalkMet prune, and CarryRepliesFrom links one run to the
 * next.
 */
#include "core/records/OfferLedger.h"

#include <iterator>
#include <set>
#include <utility>

#include "platform/TextUtil.h"

namespace quorvel {

Text OfferFailureText(OfferFailure failure) {
  // No default here, so a compiler that checks enum switches can point out a failure added without
  // a text; the line after the switch serves a value outside the enum.
  switch (failure) {
    case OfferFailure::DialogNotOpened: return u"保存对话框没有打开";
    case OfferFailure::NoNameBox: return u"对话框中没有该文件的文件名框";
    case OfferFailure::NotConfirmed: return u"保存对话框没有确认";
    case OfferFailure::DialogClosed: return u"保存对话框被关闭";
    case OfferFailure::TransferFailed: return u"传输失败";
    case OfferFailure::NameUnusable: return u"文件夹名不安全";
    case OfferFailure::PathTooLong: return u"保存路径过长";
    case OfferFailure::FolderInvalid: return u"保存文件夹无效";
    case OfferFailure::SaveError: return u"保存过程出错";
    case OfferFailure::ControlGone: return u"聊天窗口中已没有该文件的接收按钮";
    case OfferFailure::NotAnswering: return u"聊天窗口没有响应";
    case OfferFailure::ClientError: return u"QQ报告错误";
    case OfferFailure::TransferStalled: return u"传输长时间没有进展";
  }
  return u"未知原因";
}

// Failed, Admit and RetryReasons each work out the delay from the entry's rounds instead of
// storing it. They agree because rounds changes only in Admit, when the next round begins.
std::uint32_t RetryDelayMs(int roundsBefore) {
  constexpr std::uint32_t kMinute = 60 * 1000;
  if (roundsBefore <= 0) return 10 * kMinute;
  if (roundsBefore == 1) return 60 * kMinute;
  return 6 * 60 * kMinute;
}

Text RetryTimeText(std::uint32_t inMs, const LocalTime& now) {
  // The added minute makes up for the seconds cut off, so the time told is not before the try is
  // due. At 14:04 with 600000 ms left: 844 + 10 + 1 = 855, told as 14:15. The modulo carries a
  // time past midnight to the next day's clock.
  const int minutes = (now.hour * 60 + now.minute + static_cast<int>(inMs / 60000) + 1) % (24 * 60);
  return u"（下次重试 " + TwoDigitText(minutes / 60) + u":" + TwoDigitText(minutes % 60) + u"）";
}

Text FailureReason(OfferFailure failure, const OfferTryResult& result, const LocalTime& now) {
  Text reason = OfferFailureText(failure);
  // The order of the checks matters: an offer given up for good also has no retryInMs and would
  // otherwise get the bare text. That bare text is left for a try that will simply be repeated, a
  // failure that cannot pass, and a ledger without ticks.
  if (result.givenUp && result.forGood) return reason + kRetriedForADay;
  if (!result.givenUp || !result.retryInMs) return reason;
  return reason + RetryTimeText(*result.retryInMs, now);
}

bool FailureMayPass(OfferFailure failure) {
  switch (failure) {
    case OfferFailure::NameUnusable:
    case OfferFailure::PathTooLong:
    case OfferFailure::FolderInvalid:
    // The client still lists it: another click has no control to press.
    case OfferFailure::TransferStalled:
      return false;
    // A failure not listed above counts as passing, so a new enum value gets its tries and later
    // rounds unless it is added to the list.
    default:
      return true;
  }
}

std::int32_t OfferTicket::Row() const {
  std::lock_guard lock(ledger_->mutex_);
  return entry_->row;
}

void OfferTicket::SetRow(std::int32_t row) {
  std::lock_guard lock(ledger_->mutex_);
  entry_->row = row;
}

int OfferTicket::Tries() const {
  std::lock_guard lock(ledger_->mutex_);
  return entry_->tries;
}

OfferTicket::Stage OfferTicket::CurrentStage() const {
  std::lock_guard lock(ledger_->mutex_);
  return entry_->stage;
}

void OfferTicket::Saved() {
  std::lock_guard lock(ledger_->mutex_);
  // Leaving InBatch lowers the window's count, so BatchInFlight can already be false while the
  // file is still on its way.
  ledger_->MoveLocked(key_.window, *entry_, Stage::Watching);
}

void OfferTicket::Received() {
  // The tick function is a caller's callback; it is called before the lock is taken here and in
  // the other methods that need the time, so it never runs with mutex_ held.
  const std::uint32_t now = ledger_->Ticks();
  std::lock_guard lock(ledger_->mutex_);
  ledger_->MoveLocked(key_.window, *entry_, Stage::Received);
  entry_->receivedAt = now;
}

OfferTryResult OfferTicket::Failed(OfferFailure failure) {
  const std::uint32_t now = ledger_->Ticks();
  std::lock_guard lock(ledger_->mutex_);
  Entry& entry = *entry_;
  ++entry.tries;
  // A failure that cannot pass gives up on its first try; any other returns to Waiting after tries
  // 1 and 2 and gives up on the third.
  const bool givenUp = !FailureMayPass(failure) || entry.tries >= kMaxOfferTries;
  ledger_->MoveLocked(key_.window, entry, givenUp ? Stage::GivenUp : Stage::Waiting);
  OfferTryResult result{entry.tries, givenUp};
  // Cleared before the early return, so that an offer with no round due keeps no reason for
  // RetryReasons to tell. SetReason has to come after this call, since it stores nothing unless
  // retries is set again below.
  entry.retries = false;
  entry.reasonBeforeRetryTime.clear();
  entry.reasonAfterRetryTime.clear();
  if (!givenUp || !FailureMayPass(failure) || !ledger_->ticks_) return result;
  if (entry.rounds == 0) entry.firstGivenUpAt = now;
  // With delays of 10 minutes, an hour and then 6 hours, and leaving out the time the tries take,
  // give-ups fall at 0:00, 0:10, 1:10, 7:10, 13:10 and 19:10. The next round would start at 25:10,
  // past the day, so the sixth give-up is final. The sum is made in 64 bits so that it cannot
  // overflow.
  const std::uint32_t delay = RetryDelayMs(entry.rounds);
  // Differences of 32-bit ticks stay right across the 49.7-day wrap.
  if (std::uint64_t{now - entry.firstGivenUpAt} + delay > kRetryForMs) {
    result.forGood = true;
    return result;
  }
  entry.retries = true;
  entry.givenUpAt = now;
  result.retryInMs = delay;
  return result;
}

void OfferTicket::SetReason(const Text& reason) {
  std::lock_guard lock(ledger_->mutex_);
  Entry& entry = *entry_;
  if (!entry.retries) return;
  // The time of day told is the one span in parentheses that starts so.
  const std::size_t at = reason.find(u"（下次重试 ");
  if (at == Text::npos) return;
  const std::size_t end = reason.find(u'）', at);
  if (end == Text::npos) return;
  // "传输失败（下次重试 14:15）" leaves "传输失败" before and nothing after; RetryReasons puts a fresh time
  // between the two parts.
  entry.reasonBeforeRetryTime = reason.substr(0, at);
  entry.reasonAfterRetryTime = reason.substr(end + 1);
}

void OfferTicket::Declined() {
  std::lock_guard lock(ledger_->mutex_);
  ledger_->MoveLocked(key_.window, *entry_, Stage::GivenUp);
  entry_->retries = false;
  // The exchange counts an offer once however often it is declined, which matches the single
  // subtraction in EraseLocked.
  if (!std::exchange(entry_->declined, true)) ledger_->CountLocked(key_.window, 0, 1);
}

OfferTicket::~OfferTicket() {
  if (!ledger_ || !entry_) return;
  std::lock_guard lock(ledger_->mutex_);
  if (entry_->stage == Stage::InBatch || entry_->stage == Stage::Watching)
    ledger_->MoveLocked(key_.window, *entry_, Stage::Waiting);
}

void OfferTicket::BatchEnded() {
  std::lock_guard lock(ledger_->mutex_);
  // Does nothing once the offer was saved, failed or declined, so a batch may call it for an offer
  // whose stage has already moved on. The number of tries stays as it was.
  if (entry_->stage == Stage::InBatch) ledger_->MoveLocked(key_.window, *entry_, Stage::Waiting);
}

void OfferTicket::WatchEnded() {
  std::lock_guard lock(ledger_->mutex_);
  if (entry_->stage == Stage::Watching) ledger_->MoveLocked(key_.window, *entry_, Stage::Waiting);
}

bool OfferTicket::TakeStartReply() {
  std::lock_guard lock(ledger_->mutex_);
  // Testing and setting under one lock lets just one of several callers get true. The flag lives
  // in the entry, so it follows the offer into another window.
  return !std::exchange(entry_->startReplied, true);
}

bool OfferTicket::TakeOutcomeReply() {
  std::lock_guard lock(ledger_->mutex_);
  return !std::exchange(entry_->outcomeReplied, true);
}

void OfferLedger::CountLocked(HWnd window, int inBatch, int declined) {
  auto& counts = windows_[window];
  counts.inBatch += inBatch;
  counts.declined += declined;
  // A window stays in the map only while one of its counts is not zero, so closed windows do not
  // pile up over a long run.
  if (counts.inBatch == 0 && counts.declined == 0) windows_.erase(window);
}

void OfferLedger::MoveLocked(HWnd window, OfferTicket::Entry& entry, Stage stage) {
  const int before = entry.stage == Stage::InBatch ? 1 : 0;
  const int after = stage == Stage::InBatch ? 1 : 0;
  entry.stage = stage;
  // Only crossing the InBatch border counts: InBatch to Watching gives -1, Watching to Received
  // gives nothing.
  if (before != after) CountLocked(window, after - before, 0);
}

void OfferLedger::EraseLocked(std::map<OfferKey, std::shared_ptr<OfferTicket::Entry>>::iterator it) {
  // A ticket still held goes on with its entry, now no longer counted.
  if (it->second->stage == Stage::InBatch) CountLocked(it->first.window, -1, 0);
  if (it->second->declined) CountLocked(it->first.window, 0, -1);
  // The count was already taken back above. Were the stage left at InBatch, a ticket still held
  // would take it back a second time on its next move.
  it->second->stage = it->second->stage == Stage::InBatch ? Stage::Waiting : it->second->stage;
  entries_.erase(it);
}

std::shared_ptr<OfferTicket> OfferLedger::Admit(const OfferKey& key) {
  const std::uint32_t now = Ticks();
  std::lock_guard lock(mutex_);
  auto found = entries_.find(key);
  if (found != entries_.end() && found->second->stage == Stage::Received) {
    EraseLocked(found);
    found = entries_.end();
  }
  if (found == entries_.end()) found = TakeTwinLocked(key);
  // TakeTwinLocked passes over entries in hand, so without this check an offer being saved through
  // another window would get a second entry and could be saved twice.
  if (found == entries_.end() && InHandElsewhereLocked(key)) return nullptr;
  if (found == entries_.end()) {
    auto entry = std::make_shared<OfferTicket::Entry>();
    if (const auto replied = repliedBefore_.find({key.chat, key.action, key.name, key.ordinal});
        replied != repliedBefore_.end()) {
      entry->startReplied = replied->second.start;
      entry->outcomeReplied = replied->second.outcome;
      repliedBefore_.erase(replied);
    }
    // A fresh Entry starts as InBatch. Set to Waiting first, it makes the MoveLocked below a real
    // change, which raises the window's count.
    entry->stage = Stage::Waiting;
    found = entries_.emplace(key, std::move(entry)).first;
  }
  OfferTicket::Entry& entry = *found->second;
  // Noted even when no ticket is given, so a declined or given-up offer that walks still meet is
  // not dropped by ForgetEnded as unmet.
  entry.lastMetAt = now;
  if (entry.stage == Stage::Waiting) {
    MoveLocked(key.window, entry, Stage::InBatch);
  } else if (entry.stage == Stage::GivenUp && entry.retries && now - entry.givenUpAt >= RetryDelayMs(entry.rounds)) {
    // A new round of tries on the same row.
    ++entry.rounds;
    // The offer gets three new tries, while the raised rounds lengthens the wait if they fail too:
    // after the first extra round, an hour instead of 10 minutes.
    entry.tries = 0;
    entry.retries = false;
    entry.reasonBeforeRetryTime.clear();
    entry.reasonAfterRetryTime.clear();
    MoveLocked(key.window, entry, Stage::InBatch);
  } else {
    return nullptr;
  }
  // shared_from_this needs the ledger to be owned by a shared_ptr already; otherwise it throws.
  // The ticket in turn keeps the ledger alive.
  return std::make_shared<OfferTicket>(shared_from_this(), key, found->second);
}

namespace {

// The same offer of the same chat, met in another window: the chat was
// closed and opened again, or the client restarted, and its offers come back
// under new window handles.
bool Twins(const OfferKey& a, const OfferKey& b) {
  return a.window != b.window && !a.chat.empty() && a.chat == b.chat && a.action == b.action && a.name == b.name &&
         a.ordinal == b.ordinal;
}

bool InHand(const OfferTicket::Entry& entry) {
  return entry.stage == OfferTicket::Stage::InBatch || entry.stage == OfferTicket::Stage::Watching;
}

}  // namespace

std::map<OfferKey, std::shared_ptr<OfferTicket::Entry>>::iterator OfferLedger::TakeTwinLocked(const OfferKey& key) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (!Twins(it->first, key) || InHand(*it->second) || it->second->stage == Stage::Received) continue;
    // Its row, its tries, its rounds and its replies go on in the new window.
    const std::shared_ptr<OfferTicket::Entry> entry = it->second;
    // Only the declined count has to move to the new window: entries in a batch were skipped
    // above. It is taken off before the erase, which ends the iterator.
    if (entry->declined) CountLocked(it->first.window, 0, -1);
    entries_.erase(it);
    if (entry->declined) CountLocked(key.window, 0, 1);
    return entries_.emplace(key, entry).first;
  }
  return entries_.end();
}

bool OfferLedger::InHandElsewhereLocked(const OfferKey& key) const {
  for (const auto& [other, entry] : entries_)
    if (Twins(other, key) && InHand(*entry)) return true;
  return false;
}

bool OfferLedger::BatchInFlight(HWnd window) const {
  std::lock_guard lock(mutex_);
  const auto found = windows_.find(window);
  return found != windows_.end() && found->second.inBatch > 0;
}

bool OfferLedger::DeclinedIn(HWnd window) const {
  std::lock_guard lock(mutex_);
  const auto found = windows_.find(window);
  return found != windows_.end() && found->second.declined > 0;
}

std::int32_t OfferLedger::DeclinedRowToKeep(const OfferKey& key) {
  std::lock_guard lock(mutex_);
  const auto found = entries_.find(key);
  // An offer without a row returns before rowKept is set, so its row can still be handed on once
  // SetRow has given it one.
  if (found == entries_.end() || !found->second->declined || found->second->row == 0) return 0;
  return std::exchange(found->second->rowKept, true) ? 0 : found->second->row;
}

std::vector<Text> OfferLedger::NamesOf(HWnd window) const {
  std::lock_guard lock(mutex_);
  std::vector<Text> names;
  // Keys compare by window first and empty texts sort lowest, so the search lands on the window's
  // first offer and the loop stops at the next window.
  for (auto it = entries_.lower_bound(OfferKey{window, {}, {}, 0, {}}); it != entries_.end() && it->first.window == window;
       ++it)
    if (names.empty() || names.back() != it->first.name) names.push_back(it->first.name);
  return names;
}

std::size_t OfferLedger::ForgetEnded(const std::function<bool(HWnd)>& windowStands) {
  std::set<HWnd> windows;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [key, entry] : entries_) windows.insert(key.window);
  }
  // The windows were gathered under the lock and are asked about without it. The entries are then
  // judged afresh under a second lock, as they may have changed in between. Without a
  // windowStands, no window counts as gone.
  std::set<HWnd> gone;
  for (const HWnd window : windows)
    if (windowStands && !windowStands(window)) gone.insert(window);
  const std::uint32_t now = Ticks();
  std::lock_guard lock(mutex_);
  std::size_t forgotten = 0;
  for (auto it = entries_.begin(); it != entries_.end();) {
    const OfferTicket::Entry& entry = *it->second;
    // A batch, a watcher or a due round still decides it.
    const bool inHand = entry.stage == Stage::InBatch || entry.stage == Stage::Watching ||
                        (entry.stage == Stage::GivenUp && entry.retries);
    const bool unmet = ticks_ && now - entry.lastMetAt >= kForgetUnmetMs;
    const bool receivedLongAgo =
        entry.stage == Stage::Received && ticks_ && now - entry.receivedAt >= kForgetReceivedMs;
    // An offer that ended without its file is kept when its window closes:
    // the chat opened again shows it under another handle (TakeTwinLocked).
    const bool goneReceived = entry.stage == Stage::Received && gone.count(it->first.window);
    if (!inHand && (goneReceived || unmet || receivedLongAgo)) {
      const auto next = std::next(it);
      EraseLocked(it);
      it = next;
      ++forgotten;
    } else {
      ++it;
    }
  }
  return forgotten;
}

void OfferLedger::CarryRepliesFrom(const OfferLedger& previous) {
  // Keyed without the window, since a chat may come back under another handle. The map is built
  // under the old ledger's lock and stored under this one's, so the two locks are never held
  // together.
  std::map<std::tuple<Text, Text, Text, int>, Replied> carried;
  {
    std::lock_guard lock(previous.mutex_);
    for (const auto& [key, entry] : previous.entries_)
      if (!key.chat.empty() && entry->stage != Stage::Received && (entry->startReplied || entry->outcomeReplied))
        carried[{key.chat, key.action, key.name, key.ordinal}] = {entry->startReplied, entry->outcomeReplied};
  }
  std::lock_guard lock(mutex_);
  repliedBefore_ = std::move(carried);
}

void OfferLedger::WalkMet(HWnd window, const Text& chat, const std::set<OfferKey>& met) {
  std::lock_guard lock(mutex_);
  for (auto it = entries_.lower_bound(OfferKey{window, {}, {}, 0, {}}); it != entries_.end() && it->first.window == window;) {
    const OfferTicket::Entry& entry = *it->second;
    // Offers waiting for a try or a due round are not ended and stay, even when the walk did not
    // meet them.
    const bool ended = entry.stage == Stage::Received || (entry.stage == Stage::GivenUp && !entry.retries);
    if (it->first.chat == chat && ended && !met.count(it->first)) {
      const auto next = std::next(it);
      EraseLocked(it);
      it = next;
    } else {
      ++it;
    }
  }
}

std::vector<PendingRetry> OfferLedger::RetryReasons(const LocalTime& now) const {
  const std::uint32_t tick = Ticks();
  std::lock_guard lock(mutex_);
  std::vector<PendingRetry> pending;
  for (const auto& [key, entry] : entries_) {
    if (entry->stage != Stage::GivenUp || !entry->retries || entry->row == 0) continue;
    if (entry->reasonBeforeRetryTime.empty() && entry->reasonAfterRetryTime.empty()) continue;
    const std::uint32_t delay = RetryDelayMs(entry->rounds);
    const std::uint32_t passed = tick - entry->givenUpAt;
    // Given up at 14:00 with 10 minutes to wait and told again at 14:04, 6 minutes are left, which
    // gives 14:11 as before. An overdue round gets 0, as the unsigned subtraction would wrap.
    const std::uint32_t left = passed >= delay ? 0 : delay - passed;
    pending.push_back({entry->row, entry->tries,
                       entry->reasonBeforeRetryTime + RetryTimeText(left, now) + entry->reasonAfterRetryTime});
  }
  return pending;
}

std::size_t OfferLedger::Size() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

}  // namespace quorvel
