#pragma once
// The client's own error box on the simulated desktop, for the tests that
// need a client which cannot write a file it was told to save.
#include <utility>

#include "platform/QQClient.h"
#include "platform/WinConst.h"
#include "platform/sim/SimPlatform.h"

namespace quorvel::test {

// The client's own error box, owned by the chat and modal to it, as it shows
// one when it cannot write a file it was told to save; WM_CLOSE closes it.
inline HWnd ShowClientErrorBox(sim::SimPlatform& s, HWnd chat, const Text& said, std::uint32_t processId = 7) {
  sim::SimWindowSpec spec;
  spec.className = qq::kDialogClass;
  spec.title = u"QQ";
  spec.owner = chat;
  spec.processId = processId;
  const HWnd box = s.desktop.CreateWindow(spec);
  for (const auto& [cls, caption] : {std::pair<Text, Text>{u"Static", said}, {u"Button", u"确定"}}) {
    sim::SimWindowSpec child;
    child.className = cls;
    child.title = caption;
    child.parent = box;
    s.desktop.CreateWindow(child);
  }
  s.desktop.SetHandler(box, [&s, box](const sim::SimMessage& m) -> std::intptr_t {
    if (m.msg == win::WM_CLOSE) s.desktop.DestroyWindow(box);
    return 0;
  });
  return box;
}

}  // namespace quorvel::test
