#pragma once
// The receive log as the offer search, the save stage and the watcher see it.
// They hold it by shared ownership, so the log outlives every worker that can
// still write to it.
#include <memory>

#include "core/discovery/OfferLog.h"
#include "core/watching/TargetLog.h"
#include "log/ReceiveLog.h"

namespace quorvel {

class LogPorts : public IOfferLog, public ITargetLog {
 public:
  // Rows kept for offers left unsaved are taken by the offer search itself
  // (OfferSearchServices::unsaved), which knows which offers hold them.
  explicit LogPorts(std::shared_ptr<ReceiveLog> log) : log_(std::move(log)) {}

  bool IsOpen() override { return log_ && log_->IsOpen(); }
  std::int32_t InsertOffer(const Text& qq, const Text& nick, const Text& name) override {
    return log_ ? log_->InsertOffer(qq, nick, name) : 0;
  }
  std::int32_t InsertOfferAt(const Text& qq, const Text& nick, const Text& name, const LocalTime& foundAt) override {
    return log_ ? log_->InsertOfferAt(qq, nick, name, foundAt) : 0;
  }
  std::vector<EarlierOffer> FindUnfinishedTargets(const Text& qq, const Text& nick, const Text& name,
                                                  int limit) override {
    std::vector<EarlierOffer> found;
    if (log_)
      for (const auto& row : log_->FindUnfinishedTargets(qq, nick, name, limit)) found.push_back({row.id, row.file});
    return found;
  }
  void SetTarget(std::int32_t id, const Text& path, const Text& file) override {
    if (log_) log_->SetTarget(id, path, file);
  }
  void MarkReceived(std::int32_t id) override {
    if (log_) log_->MarkReceived(id);
  }
  void MarkReceivedAt(std::int32_t id, const LocalTime& receivedAt) override {
    if (log_) log_->MarkReceivedAt(id, receivedAt);
  }
  void RecordFailure(std::int32_t id, int tries, bool givenUp, const Text& reason) override {
    if (log_) log_->RecordFailure(id, tries, givenUp, reason);
  }
  void AddNote(std::int32_t id, const Text& note) override {
    if (log_) log_->AddNote(id, note);
  }

 private:
  std::shared_ptr<ReceiveLog> log_;
};

}  // namespace quorvel
