#pragma once
// The program's offer search over one simulated chat window, without a log
// and with every batch kept, its offers given as the walk as first written
// gives them: what the walk benchmark and the offer-walk fuzzer compare, on
// the same window.
#include <functional>
#include <memory>
#include <vector>

#include "bench/walk/LiteralWalk.h"
#include "core/discovery/OfferSearchThread.h"
#include "platform/sim/SimPlatform.h"

namespace quorvel::bench {

class NoLog : public IOfferLog {
 public:
  bool IsOpen() override { return false; }
  std::int32_t InsertOffer(const Text&, const Text&, const Text&) override { return 0; }
  std::vector<EarlierOffer> FindUnfinishedTargets(const Text&, const Text&, const Text&, int) override { return {}; }
  void RecordFailure(std::int32_t, int, bool, const Text&) override {}
};

class KeepBatches : public ISaveStarter {
 public:
  std::vector<Offer> offers;
  void StartSave(std::vector<Offer> batch, std::function<void()> done) override {
    offers.insert(offers.end(), batch.begin(), batch.end());
    done();
  }
};

// A chat window of the client on the simulated desktop, serving tree.
inline HWnd OpenChatWindow(sim::SimPlatform& s, std::shared_ptr<sim::SimAccNode> tree) {
  sim::SimWindowSpec spec;
  spec.className = u"TXGuiFoundation";
  spec.title = u"张三";
  spec.rect = {100, 50, 900, 700};
  const HWnd chat = s.desktop.CreateWindow(spec);
  s.desktop.SetForeground(chat);
  s.accessibility.SetTree(chat, std::move(tree));
  return chat;
}

inline std::vector<FoundOffer> RunProgramWalk(sim::SimPlatform& s, HWnd chat) {
  auto saver = std::make_shared<KeepBatches>();
  auto services = std::make_shared<OfferSearchServices>(OfferSearchServices{
      s.AsPlatform(), std::make_shared<SharedState>(), std::make_shared<NoLog>(), saver,
      std::make_shared<RoleTextCache>(), nullptr});
  OfferSearchThread::Create(services, chat);
  s.threads.RunAll();
  std::vector<FoundOffer> found;
  for (const auto& o : saver->offers) found.push_back({o.offeredName, o.action, o.controlPoint});
  return found;
}

}  // namespace quorvel::bench
