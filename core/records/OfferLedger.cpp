#include "core/records/OfferLedger.h"

#include <utility>

#include "platform/TextUtil.h"

namespace quorvel {

Text OfferFailureText(OfferFailure failure) {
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

std::uint32_t RetryDelayMs(int roundsBefore) {
  constexpr std::uint32_t kMinute = 60 * 1000;
  if (roundsBefore <= 0) return 10 * kMinute;
  if (roundsBefore == 1) return 60 * kMinute;
  return 6 * 60 * kMinute;
}

Text FailureReason(OfferFailure failure, const OfferTryResult& result, const LocalTime& now) {
  Text reason = OfferFailureText(failure);
  if (!result.givenUp || !result.retryInMs) return reason;
  const int minutes = (now.hour * 60 + now.minute + static_cast<int>(*result.retryInMs / 60000) + 1) % (24 * 60);
  const auto append2 = [&reason](int v) {
    if (v < 10) reason += u'0';
    reason += IntToText(v);
  };
  reason += u"（下次重试 ";
  append2(minutes / 60);
  reason += u':';
  append2(minutes % 60);
  reason += u"）";
  return reason;
}

bool FailureMayPass(OfferFailure failure) {
  switch (failure) {
    case OfferFailure::NameUnusable:
    case OfferFailure::PathTooLong:
    case OfferFailure::FolderInvalid:
    // The client still lists it: another click has no control to press.
    case OfferFailure::TransferStalled:
      return false;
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
  entry_->stage = Stage::Watching;
}

void OfferTicket::Received() {
  std::lock_guard lock(ledger_->mutex_);
  entry_->stage = Stage::Received;
}

OfferTryResult OfferTicket::Failed(OfferFailure failure) {
  const std::uint32_t now = ledger_->Ticks();
  std::lock_guard lock(ledger_->mutex_);
  ++entry_->tries;
  const bool givenUp = !FailureMayPass(failure) || entry_->tries >= kMaxOfferTries;
  entry_->stage = givenUp ? Stage::GivenUp : Stage::Waiting;
  OfferTryResult result{entry_->tries, givenUp};
  entry_->retries = givenUp && FailureMayPass(failure) && ledger_->ticks_;
  if (entry_->retries) {
    entry_->givenUpAt = now;
    result.retryInMs = RetryDelayMs(entry_->rounds);
  }
  return result;
}

void OfferTicket::Declined() {
  std::lock_guard lock(ledger_->mutex_);
  entry_->stage = Stage::GivenUp;
  entry_->retries = false;
  entry_->declined = true;
}

void OfferTicket::BatchEnded() {
  std::lock_guard lock(ledger_->mutex_);
  if (entry_->stage == Stage::InBatch) entry_->stage = Stage::Waiting;
}

void OfferTicket::WatchEnded() {
  std::lock_guard lock(ledger_->mutex_);
  if (entry_->stage == Stage::Watching) entry_->stage = Stage::Waiting;
}

bool OfferTicket::TakeStartReply() {
  std::lock_guard lock(ledger_->mutex_);
  return !std::exchange(entry_->startReplied, true);
}

bool OfferTicket::TakeOutcomeReply() {
  std::lock_guard lock(ledger_->mutex_);
  return !std::exchange(entry_->outcomeReplied, true);
}

std::shared_ptr<OfferTicket> OfferLedger::Admit(const OfferKey& key) {
  const std::uint32_t now = Ticks();
  std::lock_guard lock(mutex_);
  auto& entry = entries_[key];
  if (!entry || entry->stage == OfferTicket::Stage::Received) {
    entry = std::make_shared<OfferTicket::Entry>();
  } else if (entry->stage == OfferTicket::Stage::Waiting) {
    entry->stage = OfferTicket::Stage::InBatch;
  } else if (entry->stage == OfferTicket::Stage::GivenUp && entry->retries &&
             now - entry->givenUpAt >= RetryDelayMs(entry->rounds)) {
    // A new round of tries on the same row.
    ++entry->rounds;
    entry->tries = 0;
    entry->retries = false;
    entry->stage = OfferTicket::Stage::InBatch;
  } else {
    return nullptr;
  }
  return std::make_shared<OfferTicket>(shared_from_this(), key, entry);
}

bool OfferLedger::BatchInFlight(HWnd window) const {
  std::lock_guard lock(mutex_);
  for (auto it = entries_.lower_bound(OfferKey{window, {}, {}, 0}); it != entries_.end() && it->first.window == window;
       ++it)
    if (it->second->stage == OfferTicket::Stage::InBatch) return true;
  return false;
}

bool OfferLedger::DeclinedIn(HWnd window) const {
  std::lock_guard lock(mutex_);
  for (auto it = entries_.lower_bound(OfferKey{window, {}, {}, 0}); it != entries_.end() && it->first.window == window;
       ++it)
    if (it->second->declined) return true;
  return false;
}

std::int32_t OfferLedger::DeclinedRowToKeep(const OfferKey& key) {
  std::lock_guard lock(mutex_);
  const auto found = entries_.find(key);
  if (found == entries_.end() || !found->second->declined || found->second->row == 0) return 0;
  return std::exchange(found->second->rowKept, true) ? 0 : found->second->row;
}

std::vector<Text> OfferLedger::NamesOf(HWnd window) const {
  std::lock_guard lock(mutex_);
  std::vector<Text> names;
  for (auto it = entries_.lower_bound(OfferKey{window, {}, {}, 0}); it != entries_.end() && it->first.window == window;
       ++it)
    if (names.empty() || names.back() != it->first.name) names.push_back(it->first.name);
  return names;
}

}  // namespace quorvel
