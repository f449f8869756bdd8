// Calls into the client per element visited: the offer walk as first written
// against the program's walk, on the same simulated chat windows. Both must
// find the same offers; the program's walk should need at most half the calls.
// Every window is measured twice: served as the client usually serves it
// (child objects enumerated as objects), and with every child enumerated by
// its number, so that child objects are reached through get_accChild only.
// There both walks ask get_accChild for every child, which narrows the gap;
// those windows have a line of their own before the summary.
//
// The last line is the summary: calls per element on the windows as usually
// served, and whether every window and random tree, by number or not, gave
// both walks the same offers:
//   walk: reference_calls_per_element=<r> ours=<o> ratio=<o/r> offers_equal=<yes|no>
#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/walk/LiteralWalk.h"
#include "bench/walk/ProgramWalk.h"
#include "platform/sim/SimPlatform.h"

namespace quorvel::bench {
namespace {

using sim::SimAccNode;
using Node = std::shared_ptr<SimAccNode>;
using Nodes = std::vector<Node>;

Node Obj(std::int32_t role, std::optional<Text> name, Nodes children = {}) {
  return SimAccNode::Object(role, std::move(name), std::move(children));
}
Node Simple(std::int32_t role, std::optional<Text> name) { return SimAccNode::Simple(role, std::move(name)); }
Node At(Node n, std::int32_t left, std::int32_t top) {
  n->location = {left, top, left + 60, top + 20};
  return n;
}

constexpr std::int32_t kPane = 20, kList = 33, kItem = 34, kStatic = 41, kEdit = 42, kButton = 43, kLink = 30,
                       kImage = 40, kMenuItem = 12;

Nodes Buttons(const std::vector<Text>& names) {
  Nodes out;
  for (const auto& n : names) out.push_back(Obj(kButton, n));
  return out;
}

// One file offer as the client lays it out: the item holds its texts and controls.
Node Transfer(const Text& file, const Text& action, std::int32_t y) {
  return Obj(kItem, file,
             {Simple(kStatic, file), Simple(kStatic, u"12.5KB"), Simple(kImage, std::nullopt), Simple(kButton, u"接收"),
              At(Simple(kButton, action), 700, y), Simple(kButton, u"取消")});
}

Node Messages(int n) {
  Nodes msgs;
  for (int i = 0; i < n; ++i)
    msgs.push_back(Obj(kPane, u"消息" + IntToText(i), {Simple(kStatic, u"你好"), Simple(kLink, u"http://x")}));
  return Obj(kPane, u"MsgView", std::move(msgs));
}

Node TitleBar(const Text& nick) {
  Nodes bar = Buttons({u"最小化", u"最大化", u"关闭"});
  bar.insert(bar.begin(), Simple(kStatic, nick));
  return Obj(kPane, u"标题栏", std::move(bar));
}

Node InputArea() {
  return Obj(kPane, std::nullopt,
             {Obj(kPane, u"工具栏", Buttons({u"表情", u"字体", u"截图", u"抖动", u"语音消息", u"图片", u"文件", u"红包",
                                              u"礼物", u"消息记录", u"更多"})),
              Obj(kEdit, u"输入"), Obj(kPane, u"发送栏", Buttons({u"关闭(C)", u"发送(S)", u"发送方式"}))});
}

// A one-to-one chat with two offers waiting and one interrupted receipt.
Node ChatWithOffers() {
  return Obj(kPane, u"张三",
             {TitleBar(u"张三"),
              Obj(kPane, u"功能栏", Buttons({u"语音通话", u"视频通话", u"远程演示", u"传送文件", u"创建讨论组", u"应用"})),
              Messages(60), Obj(kEdit, u"搜索聊天记录", {Simple(kButton, u"清除")}),
              Obj(kPane, u"文件传输",
                  {Obj(kPane, std::nullopt,
                       {Obj(kList, u"传输列表",
                            {Transfer(u"合同.docx", u"另存为", 100), Transfer(u"照片 (1).zip", u"另存为", 160),
                             Transfer(u"it's.pdf", u"继续接收", 220)})}),
                   Obj(kPane, u"传输设置", {Simple(kStatic, u"全部接收"), Simple(kLink, u"打开文件夹"),
                                            Simple(kButton, u"设置")})}),
              InputArea()});
}

// A group chat: a long member list of items without controls, no offer.
Node GroupChat() {
  Nodes members;
  for (int i = 0; i < 40; ++i)
    members.push_back(Obj(kItem, u"成员" + IntToText(i), {Simple(kStatic, u"在线"), Obj(kImage, u"头像")}));
  return Obj(kPane, u"张三等40人会话",
             {TitleBar(u"张三等40人会话"), Messages(80), Obj(kPane, u"群公告", {Simple(kStatic, u"欢迎"), Simple(kLink, u"查看")}),
              Obj(kPane, u"成员", {Obj(kEdit, u"搜索成员"), Obj(kList, u"成员列表", std::move(members))}), InputArea()});
}

// A chat without offers: only the frame around the conversation.
Node QuietChat() {
  return Obj(kPane, u"李四", {TitleBar(u"李四"), Messages(30), Obj(kPane, std::nullopt, {Obj(kPane, u"广告", {Simple(kImage, u"ad")})}),
                             InputArea()});
}

// Random shapes, to hold both walks to the same findings on every rule.
Node RandomTree(std::mt19937& rng, int depth) {
  static const std::vector<std::optional<Text>> names = {
      u"另存为", u"继续接收", u"MsgView", u"搜索", u"a.txt", u"b.zip", std::nullopt, u"x", u"另存为 ", u"c.doc"};
  static const std::vector<std::int32_t> roles = {kPane, kList, kItem, kStatic, kButton, kLink, kEdit, kMenuItem};
  auto pick = [&](auto& v) { return v[std::uniform_int_distribution<std::size_t>(0, v.size() - 1)(rng)]; };
  const int kids = depth <= 0 ? 0 : std::uniform_int_distribution<int>(0, 5)(rng);
  Nodes children;
  for (int i = 0; i < kids; ++i) {
    const bool object = std::uniform_int_distribution<int>(0, 2)(rng) > 0;
    Node c = object ? RandomTree(rng, depth - 1) : Simple(pick(roles), pick(names));
    if (object) {
      c->role = pick(roles);
      c->name = pick(names);
      c->hasEnumerator = std::uniform_int_distribution<int>(0, 4)(rng) > 0;
    }
    c->location = {i * 10, depth * 7, i * 10 + 5, depth * 7 + 5};
    children.push_back(c);
  }
  return Obj(kPane, u"p", std::move(children));
}

// Some objects of the tree enumerate their children by number: servers differ
// from object to object.
void ServeSomeChildrenById(std::mt19937& rng, SimAccNode& node) {
  node.objectChildrenById = std::uniform_int_distribution<int>(0, 1)(rng) == 1;
  for (const auto& c : node.children) ServeSomeChildrenById(rng, *c);
}

// Some objects are their own enumerators, whose position one walk leaves for
// the next.
void ShareSomeEnumerators(std::mt19937& rng, SimAccNode& node) {
  node.enumeratorKeepsPosition = std::uniform_int_distribution<int>(0, 1)(rng) == 1;
  for (const auto& c : node.children) ShareSomeEnumerators(rng, *c);
}

struct Measure {
  int elements = 0;
  int referenceCalls = 0;
  int ourCalls = 0;
  std::map<std::string, int> ourCallsByMethod;
  bool equal = true;
};

Measure Compare(Node tree) {
  sim::SimPlatform s;
  const HWnd chat = OpenChatWindow(s, tree);

  Measure m;
  LiteralWalk reference(s, chat);
  s.accessibility.Calls().Reset();
  const std::vector<FoundOffer> expected = reference.Run();
  m.referenceCalls = s.accessibility.Calls().Total();
  m.elements = reference.ElementsVisited();

  s.accessibility.Calls().Reset();
  const std::vector<FoundOffer> found = RunProgramWalk(s, chat);
  m.ourCalls = s.accessibility.Calls().Total();
  m.ourCallsByMethod = s.accessibility.Calls().Snapshot();
  // Once more over the same objects, whose shared enumerators now stand
  // wherever the first walk left them.
  const std::vector<FoundOffer> again = RunProgramWalk(s, chat);
  m.equal = found == expected && again == expected;
  return m;
}

}  // namespace
}  // namespace quorvel::bench

int main() {
  using namespace quorvel::bench;
  struct Named {
    std::string name;
    std::function<Node()> tree;
  };
  const std::vector<Named> windows = {
      {"chat_with_offers", ChatWithOffers}, {"group_chat", GroupChat}, {"quiet_chat", QuietChat}};
  Measure usual, byNumber;
  bool equal = true;
  for (const bool byId : {false, true}) {
    for (const auto& w : windows) {
      Node tree = w.tree();
      if (byId) quorvel::sim::ServeObjectChildrenById(*tree);
      const Measure m = Compare(tree);
      const std::string name = w.name + (byId ? "_by_id" : "");
      std::printf("%-22s elements=%4d reference_calls=%5d ours=%5d ratio=%.3f offers_equal=%s\n", name.c_str(),
                  m.elements, m.referenceCalls, m.ourCalls, static_cast<double>(m.ourCalls) / m.referenceCalls,
                  m.equal ? "yes" : "no");
      // Where the program's calls go, so that the next saving can be aimed.
      std::printf("%-22s", "");
      for (const auto& [method, calls] : m.ourCallsByMethod) std::printf(" %s=%d", method.c_str(), calls);
      std::printf("\n");
      Measure& total = byId ? byNumber : usual;
      total.elements += m.elements;
      total.referenceCalls += m.referenceCalls;
      total.ourCalls += m.ourCalls;
      equal = equal && m.equal;
    }
  }

  // Random shapes count only towards the equality of what is found: first as
  // the client usually serves them, then with objects here and there that
  // enumerate their children by number; in both, objects here and there that
  // keep their enumerator's position from walk to walk.
  std::mt19937 rng(20150723);
  constexpr int kRandomTrees = 2000;
  for (const bool byId : {false, true}) {
    int randomEqual = 0;
    for (int i = 0; i < kRandomTrees; ++i) {
      Node tree = RandomTree(rng, 5);
      if (byId) ServeSomeChildrenById(rng, *tree);
      ShareSomeEnumerators(rng, *tree);
      if (Compare(tree).equal) ++randomEqual;
    }
    std::printf("%-22s %d of %d find the same offers\n", byId ? "random_trees_by_id" : "random_trees", randomEqual,
                kRandomTrees);
    equal = equal && randomEqual == kRandomTrees;
  }

  auto perElement = [](const Measure& m, int calls) { return static_cast<double>(calls) / m.elements; };
  std::printf("walk_by_id: reference_calls_per_element=%.3f ours=%.3f ratio=%.3f\n",
              perElement(byNumber, byNumber.referenceCalls), perElement(byNumber, byNumber.ourCalls),
              static_cast<double>(byNumber.ourCalls) / byNumber.referenceCalls);
  std::printf("walk: reference_calls_per_element=%.3f ours=%.3f ratio=%.3f offers_equal=%s\n",
              perElement(usual, usual.referenceCalls), perElement(usual, usual.ourCalls),
              static_cast<double>(usual.ourCalls) / usual.referenceCalls, equal ? "yes" : "no");
  return equal ? 0 : 1;
}
