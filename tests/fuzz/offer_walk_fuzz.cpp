// The offer walk over any tree a client can serve: any shape and names, roles
// and answers that fail, children by number or by object, child counts that
// lie, subtrees shared and trees that lead back into themselves. The walk
// ends within a fixed budget of calls into the client; where the tree holds no
// cycle and tells the truth about its counts, it finds exactly the offers the
// walk as first written finds.
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "bench/walk/LiteralWalk.h"
#include "bench/walk/ProgramWalk.h"
#include "platform/TextUtil.h"
#include "platform/sim/SimPlatform.h"
#include "tests/fuzz/FuzzInput.h"

using namespace quorvel;
using namespace quorvel::fuzz;
using sim::SimAccNode;
using Node = std::shared_ptr<SimAccNode>;

namespace {

// Calls into the client one walk of a chat window may cost, whatever the tree.
constexpr int kCallBudget = 250000;
// Trees whose walk as first written would visit more elements than this are
// only held to the budget.
constexpr double kComparableElements = 4000;

constexpr std::int32_t kRoles[] = {20, 33, 34, 41, 43, 30, 42, 12, 0, -1};
const std::optional<Text> kNames[] = {u"另存为", u"继续接收", u"MsgView", u"搜索联系人", u"a.txt", u"b.zip",
                                      std::nullopt, u"另存为 ", u"Vide [FALSE]", u"Error Argument"};
const HResult kFailures[] = {kE_INVALIDARG, kDISP_E_MEMBERNOTFOUND, kE_FAIL};

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "offer-walk property broken: %s\n", what);
  std::abort();
}

struct Tree {
  std::vector<Node> nodes;
  std::vector<std::vector<std::size_t>> edges;  // children, by node index
  bool lies = false;
  bool cyclic = false;
  double elements = 0;  // elements the walk as first written would visit at most
};

Tree ReadTree(FuzzReader& in) {
  Tree t;
  const std::size_t count = 1 + in.Pick(40);
  for (std::size_t i = 0; i < count; ++i) t.nodes.push_back(std::make_shared<SimAccNode>());
  t.edges.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    SimAccNode& n = *t.nodes[i];
    const std::uint8_t flags = in.Byte();
    n.hasObject = i == 0 || (flags & 1);
    n.hasEnumerator = (flags & 2) != 0;
    n.objectChildrenById = (flags & 4) != 0;
    n.role = kRoles[in.Pick(std::size(kRoles))];
    switch ((flags >> 3) & 7) {
      case 0: n.name = in.ShortText(12); break;
      case 1: n.nameResult = kFailures[in.Pick(std::size(kFailures))]; n.name = u"x"; break;
      default: n.name = kNames[in.Pick(std::size(kNames))];
    }
    if (flags & 0x40) n.roleResult = kFailures[in.Pick(std::size(kFailures))];
    n.location = {static_cast<std::int32_t>(i) * 3, 10, static_cast<std::int32_t>(i) * 3 + 2, 20};
    const std::size_t kids = n.hasObject ? in.Pick(6) : 0;
    for (std::size_t k = 0; k < kids; ++k) {
      const std::size_t child = in.Pick(count);
      t.edges[i].push_back(child);
      n.children.push_back(t.nodes[child]);
    }
    if (flags & 0x80) {
      static const std::int32_t lies[] = {0, 1, -1, 7, std::numeric_limits<std::int32_t>::max(), 100000};
      const std::int32_t lie = lies[in.Pick(std::size(lies))];
      n.reportedChildCount = lie < 2 ? static_cast<std::int32_t>(kids) + lie : lie;
      t.lies = true;
    }
  }
  // Cycles, and how many elements the literal walk would visit below each node.
  std::vector<int> state(count, 0);  // 0 new, 1 on the way down, 2 done
  std::vector<double> below(count, 0);
  auto visit = [&](auto&& self, std::size_t i) -> void {
    state[i] = 1;
    for (std::size_t c : t.edges[i]) {
      const bool object = t.nodes[c]->hasObject;
      if (object && state[c] == 1) t.cyclic = true;
      if (object && state[c] == 0) self(self, c);
      below[i] += 1 + (object ? below[c] : 0);
    }
    state[i] = 2;
  };
  visit(visit, 0);
  t.elements = below[0];
  return t;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzReader in(data, size);
  Tree tree = ReadTree(in);

  sim::SimPlatform s;
  const HWnd chat = bench::OpenChatWindow(s, tree.nodes[0]);

  const bool comparable = !tree.cyclic && !tree.lies && tree.elements <= kComparableElements;
  std::vector<bench::FoundOffer> expected;
  if (comparable) expected = bench::LiteralWalk(s, chat).Run();

  int calls = 0;
  s.accessibility.Calls().SetBeforeCall([&calls](const char*) {
    if (++calls > kCallBudget) Fail("the walk went past its budget of calls");
  });
  const std::vector<bench::FoundOffer> found = bench::RunProgramWalk(s, chat);
  s.accessibility.Calls().SetBeforeCall({});
  if (comparable && found != expected) Fail("other offers than the walk as first written finds");
  // The tree's nodes hold each other; a cycle would outlive the run.
  for (const Node& n : tree.nodes) n->children.clear();
  return 0;
}
