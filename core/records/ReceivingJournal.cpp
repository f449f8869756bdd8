/*
 * Keeps two views of the pauses under one mutex: the causes that hold now, with their current
 * wording, and a capped list of past entries. Pause opens a cause, Held adds offers to its entry,
 * and Resume closes it with a copy of those offers. Each of them changes the data under the lock
 * and calls Changed after releasing it.
 */
#include "core/records/ReceivingJournal.h"

#include <algorithm>

namespace quorvel {

Text PauseCauseText(PauseCause cause) {
  switch (cause) {
    case PauseCause::StorageFolder: return u"储存目录不可用";
    case PauseCause::DiskFull: return u"磁盘空间不足";
    case PauseCause::ReceiveLog: return u"接收记录无法写入";
    case PauseCause::ClientGone: return u"找不到QQ聊天窗口";
    case PauseCause::SleepRefused: return u"无法阻止系统睡眠";
  }
  return u"接收暂停";
}

void ReceivingJournal::SetTimeSource(TimeSource now) {
  std::lock_guard lock(mutex_);
  now_ = std::move(now);
}

void ReceivingJournal::SetListener(std::function<void()> changed) {
  std::lock_guard lock(mutex_);
  changed_ = std::move(changed);
}

// Walks from the newest entry, since one cause may have paused and resumed many times. Null even
// while the cause holds, once its pause entry has been trimmed away. The pointer goes into
// entries_, so a later push_back or erase may invalidate it.
JournalEntry* ReceivingJournal::OpenPause(PauseCause cause) {
  if (std::find(holding_.begin(), holding_.end(), cause) == holding_.end()) return nullptr;
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
    if (it->cause == cause) return it->resumed ? nullptr : &*it;
  return nullptr;
}

LocalTime ReceivingJournal::Stamp() const {
  TimeSource now;
  {
    // Copied out so that the time source runs without the lock.
    std::lock_guard lock(mutex_);
    now = now_;
  }
  return now ? now() : LocalTime{};
}

bool ReceivingJournal::Pause(PauseCause cause, const Text& detail) {
  // Taken before the lock, because Stamp locks the same non-recursive mutex.
  const LocalTime at = Stamp();
  {
    std::lock_guard lock(mutex_);
    if (std::find(holding_.begin(), holding_.end(), cause) != holding_.end()) return false;
    holding_.push_back(cause);
    wording_[cause] = detail;
    entries_.push_back({at, cause, false, detail, {}});
    // One entry came in, so dropping one restores the limit: 1001 become 1000.
    if (entries_.size() > kKeptEntries) entries_.erase(entries_.begin());
  }
  Changed();
  return true;
}

bool ReceivingJournal::Resume(PauseCause cause, const Text& detail) {
  const LocalTime at = Stamp();
  {
    std::lock_guard lock(mutex_);
    const auto held = std::find(holding_.begin(), holding_.end(), cause);
    if (held == holding_.end()) return false;
    std::vector<HeldOffer> offers;
    // Copied before the push_back below can move the entries; a trimmed pause leaves the list
    // empty.
    if (const JournalEntry* pause = OpenPause(cause)) offers = pause->offers;
    holding_.erase(held);
    wording_.erase(cause);
    entries_.push_back({at, cause, true, detail, std::move(offers)});
    if (entries_.size() > kKeptEntries) entries_.erase(entries_.begin());
  }
  Changed();
  return true;
}

bool ReceivingJournal::Held(PauseCause cause, const HeldOffer& offer) {
  {
    std::lock_guard lock(mutex_);
    JournalEntry* pause = OpenPause(cause);
    if (!pause) return false;
    // Row and name both count: the same row under another name is noted again.
    if (std::find(pause->offers.begin(), pause->offers.end(), offer) != pause->offers.end()) return false;
    pause->offers.push_back(offer);
  }
  Changed();
  return true;
}

bool ReceivingJournal::Reword(PauseCause cause, const Text& wording) {
  {
    std::lock_guard lock(mutex_);
    if (std::find(holding_.begin(), holding_.end(), cause) == holding_.end()) return false;
    wording_[cause] = wording;
  }
  Changed();
  return true;
}

Text ReceivingJournal::Wording(PauseCause cause) const {
  std::lock_guard lock(mutex_);
  const auto found = wording_.find(cause);
  if (found == wording_.end()) return {};
  // Pause stores its detail even when empty, so empty wording falls back to the cause's fixed
  // text.
  return found->second.empty() ? PauseCauseText(cause) : found->second;
}

bool ReceivingJournal::Holds(PauseCause cause) const {
  std::lock_guard lock(mutex_);
  return std::find(holding_.begin(), holding_.end(), cause) != holding_.end();
}

std::vector<PauseCause> ReceivingJournal::Holding() const {
  std::lock_guard lock(mutex_);
  return holding_;
}

Text ReceivingJournal::StatusText() const {
  Text text;
  for (PauseCause cause : Holding()) {
    if (!text.empty()) text += u"，";
    text += PauseCauseText(cause);
  }
  return text;
}

std::vector<JournalEntry> ReceivingJournal::Entries() const {
  std::lock_guard lock(mutex_);
  return entries_;
}

void ReceivingJournal::Changed() {
  std::function<void()> changed;
  {
    std::lock_guard lock(mutex_);
    // With a copy, the listener can call back into the journal without deadlock.
    changed = changed_;
  }
  if (!changed) return;
  try {
    changed();
  } catch (...) {
    // The window's refresh is its own business; the journal is written.
  }
}

}  // namespace quorvel
