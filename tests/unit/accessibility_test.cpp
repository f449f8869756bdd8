// Reading accessible properties as fixed texts, and enumerating children.
#include <gtest/gtest.h>

#include "core/discovery/AccessibleReads.h"
#include "discovery_fixture.h"

namespace quorvel {
namespace {

using namespace quorvel::testing;
using sim::SimAccObject;

// Runs the accessible-property readers and the child enumeration against a simulated accessibility
// tree. A test builds nodes with fixture helpers such as Pane and Simple, hands them to Tree,
// which registers them with the simulation and keeps the root object, then calls a reader and
// compares the text it gives. Many tests also look at the simulation's call counter, because the
// number of calls to a server is part of what is promised. That counter adds up over the life of a
// Tree, so a test that counts calls takes a fresh Tree or resets the counter just before the call
// it measures.
struct Tree {
  sim::SimPlatform s;
  std::shared_ptr<SimAccObject> root;
  explicit Tree(Node node) { root = s.accessibility.SetTree(7, std::move(node)); }
  // The text goes in holding a marker, so a read that leaves its output alone can be told from one
  // that empties it: the first returns "unchanged", the second "". Child 0 means the object
  // itself, other numbers one of its children.
  Text Property(std::int32_t dispId, std::int32_t child = 0, Text start = u"unchanged") {
    GetAccProperty(s.accessibility, dispId, *root, Variant::I4(child), start);
    return start;
  }
};

TEST(GetAccProperty, ResultCodesBecomeTheFixedTexts) {
  struct Case {
    const char* label;
    HResult result;
    std::optional<Text> value;
    Text expected;
  };
  // The result code is weighed before the string. Without a string, S_OK gives an empty text but
  // S_FALSE gives "Vide [FALSE]". Member not found and invalid argument have texts of their own,
  // and the two other failures here share "Error inconnue". The texts are compared exactly,
  // spelling included.
  const std::vector<Case> cases = {
      {"value", kS_OK, u"12 KB", u"12 KB"},
      {"empty string is not the same as none", kS_OK, u"", u""},
      {"absent string", kS_OK, std::nullopt, u""},
      {"S_FALSE", kS_FALSE, std::nullopt, u"Vide [FALSE]"},
      {"member not found", kDISP_E_MEMBERNOTFOUND, std::nullopt, u"objet ne supporte pas cette propri?"},
      {"invalid argument", kE_INVALIDARG, std::nullopt, u"Error Argument"},
      {"disconnected client", kRPC_E_DISCONNECTED, std::nullopt, u"Error inconnue"},
      {"E_FAIL", kE_FAIL, std::nullopt, u"Error inconnue"},
  };
  // Each name is the key both for the answer set with SetExtra and for the call counter, so it
  // must belong to the id beside it; with a wrong pair the prepared answer would not be the one
  // read.
  const std::vector<std::pair<std::int32_t, std::string>> properties = {
      {DISPID_ACC_VALUE, "get_accValue"},
      {DISPID_ACC_DESCRIPTION, "get_accDescription"},
      {DISPID_ACC_HELP, "get_accHelp"},
      {DISPID_ACC_HELPTOPIC, "get_accHelpTopic"},
      {DISPID_ACC_KEYBOARDSHORTCUT, "get_accKeyboardShortcut"},
      {DISPID_ACC_DEFAULTACTION, "get_accDefaultAction"},
  };
  for (const auto& [dispId, method] : properties) {
    for (const auto& c : cases) {
      Tree t(Pane(u"root", {}));
      // Every answer also carries the number 9, which no expected text shows: these properties are
      // read from the string alone.
      t.root->SetExtra(method, {c.result, c.value, Variant::I4(9)});
      EXPECT_EQ(Utf8(t.Property(dispId)), Utf8(c.expected)) << method << ": " << c.label;
      EXPECT_EQ(t.s.accessibility.Calls().Snapshot()[method], 1) << method;
    }
  }
}

TEST(GetAccProperty, NameAndRoleReadsAsTheWalksSeeThem) {
  auto failing = Simple(win::ROLE_SYSTEM_PUSHBUTTON, u"x");
  failing->roleResult = kE_INVALIDARG;
  auto unreadable = Simple(win::ROLE_SYSTEM_PUSHBUTTON, u"x");
  unreadable->nameResult = kRPC_E_DISCONNECTED;
  // Children are numbered from 1 in this order: 1 is a link without a name, 2 has an empty name, 3
  // fails when asked for its role, 4 fails when asked for its name.
  Tree t(Pane(u"root", {Simple(win::ROLE_SYSTEM_LINK, std::nullopt), Simple(0, u""), failing, unreadable}));
  auto& acc = t.s.accessibility;
  Text text;
  GetAccName(acc, *t.root, Variant::I4(1), text);
  EXPECT_EQ(Utf8(text), "Vide [FALSE]");
  // The same variable still holds the text of the read before, so this also shows that an empty
  // name overwrites it.
  GetAccName(acc, *t.root, Variant::I4(2), text);
  EXPECT_EQ(Utf8(text), "");
  GetAccName(acc, *t.root, Variant::I4(4), text);
  EXPECT_EQ(Utf8(text), "Error inconnue");
  GetAccName(acc, *t.root, Variant::I4(9), text);  // no such child
  EXPECT_EQ(Utf8(text), "Error Argument");

  GetAccRoleText(acc, *t.root, Variant::I4(1), text);
  EXPECT_EQ(Utf8(text), "链接");
  EXPECT_EQ(GetAccRole(*t.root, Variant::I4(1)), win::ROLE_SYSTEM_LINK);
  GetAccRoleText(acc, *t.root, Variant::I4(3), text);
  EXPECT_EQ(Utf8(text), "Error Argument");
  // The number has no way to carry a result code: the failure that reads as "Error Argument" in
  // the text is a plain 0 here.
  EXPECT_EQ(GetAccRole(*t.root, Variant::I4(3)), 0);
}

TEST(GetAccProperty, StateTextsJoinTheSetBitsUpTo2Pow28) {
  struct Case {
    std::int32_t state;
    Text expected;
  };
  // Texts are joined from the lowest bit up, whatever the order in the literal: 0x100000 | 0x2 |
  // 0x1 gives the texts of 0x1, 0x2 and 0x100000 with " -- " between them. Bits above 2 to the
  // 28th add neither a text nor a separator, so the sign bit with 0x4 leaves just the text of 0x4.
  // The bit 0x10000000 itself still counts and comes out as its decimal value, 268435456.
  const std::vector<Case> cases = {
      {0x2 | 0x100000, u"已选定 -- 可获得焦点"},
      {0x100000 | 0x2 | 0x1, u"不可用 -- 已选定 -- 可获得焦点"},
      {0, u""},
      {0x20000000, u""},
      {static_cast<std::int32_t>(0x80000000u) | 0x4, u"已按下"},
      {0x10000000, u"状态268435456"},
  };
  for (const auto& c : cases) {
    auto button = Simple(win::ROLE_SYSTEM_PUSHBUTTON, u"b");
    button->state = c.state;
    Tree t(Pane(u"root", {button}));
    EXPECT_EQ(Utf8(t.Property(DISPID_ACC_STATE, 1)), Utf8(c.expected)) << c.state;
  }
}

TEST(GetAccProperty, FocusAndSelectionDescribeTheResultType) {
  struct Case {
    Variant value;
    Text focus;
    Text selection;
  };
  // Stands apart from the tree and has a call counter of its own. Only the variant type it is
  // wrapped in matters below; its name appears in no text.
  auto other = std::make_shared<SimAccObject>(Pane(u"o", {}), std::make_shared<sim::SimCallCounter>());
  // The variant type picks the sentence, and for I4 the value does too: 0 is the object itself, 3
  // goes into the sentence as the child's number. An Unknown is described as several selected
  // children but means nothing for the focus, which leaves the text alone. A Bstr is described by
  // neither.
  const std::vector<Case> cases = {
      {Variant::Empty(), u"Cet objet et ses enfants n'ont pas le focus clavier.", u"Cet objet ou ses enfants ne sont pas"},
      {Variant::I4(0), u"Cet object lui-me a le focus clavier.", u"Cet object"},
      {Variant::I4(3), u"L'enfant numo 3a le focus clavier.", u"L'enfant numo 3est sectionn?"},
      {Variant::Dispatch(other), u"Un enfant a le focus clavier (IDispatch)", u"Un enfant est sectionn(IDispatch)"},
      {Variant::Unknown(other), u"unchanged", u"Plusieurs enfants sont sectionn (IEnumVARIANT)"},
      {Variant::Bstr(u"x"), u"unchanged", u"unchanged"},
  };
  for (const auto& c : cases) {
    Tree t(Pane(u"root", {}));
    t.root->SetExtra("get_accFocus", {kS_OK, std::nullopt, c.value});
    t.root->SetExtra("get_accSelection", {kS_OK, std::nullopt, c.value});
    EXPECT_EQ(Utf8(t.Property(DISPID_ACC_FOCUS)), Utf8(c.focus));
    EXPECT_EQ(Utf8(t.Property(DISPID_ACC_SELECTION)), Utf8(c.selection));
  }
  Tree none(Pane(u"root", {}));  // no focus anywhere: S_FALSE
  // An Empty variant delivered with S_OK gave the long sentence in the table above. With S_FALSE
  // the result code decides first and the variant is not described.
  EXPECT_EQ(Utf8(none.Property(DISPID_ACC_FOCUS)), "Vide [FALSE]");
}

TEST(GetAccProperty, UnknownPropertyMakesNoCallAndKeepsTheText) {
  Tree t(Pane(u"root", {}));
  // A caller that reuses one text for several ids must reckon with this: after an id the reader
  // does not handle, the text still belongs to the read before.
  EXPECT_EQ(Utf8(t.Property(-5002)), "unchanged");
  EXPECT_EQ(Utf8(t.Property(-5014)), "unchanged");
  EXPECT_EQ(t.s.accessibility.Calls().Total(), 0);
}

TEST(ReadAccRole, GivesBothRoleAnswersFromOneCallAndAsksTheSystemOncePerRole) {
  auto failing = Simple(win::ROLE_SYSTEM_PUSHBUTTON, u"x");
  failing->roleResult = kE_FAIL;
  Tree t(Pane(u"root", {Simple(win::ROLE_SYSTEM_LINK, u"a"), Simple(win::ROLE_SYSTEM_LINK, u"b"), failing}));
  // Shared by all three reads. Children 1 and 2 have the same role, so the second read finds its
  // text already cached and must still give the same answer.
  RoleTextCache cache;
  for (std::int32_t child = 1; child <= 3; ++child) {
    Text expectedText;
    GetAccRoleText(t.s.accessibility, *t.root, Variant::I4(child), expectedText);
    const std::int32_t expectedNumber = GetAccRole(*t.root, Variant::I4(child));
    // The expected values come from the two single readers, which make calls of their own.
    // Dropping those here leaves the total of 1 to ReadAccRole alone. Child 3 holds the failing
    // role to the same rule.
    t.s.accessibility.Calls().Reset();
    const AccRole role = ReadAccRole(t.s.accessibility, cache, *t.root, Variant::I4(child));
    EXPECT_EQ(role.number, expectedNumber) << child;
    EXPECT_EQ(Utf8(role.text), Utf8(expectedText)) << child;
    EXPECT_EQ(t.s.accessibility.Calls().Total(), 1) << child;
  }
}

TEST(RoleTextCache, KeepsTheFirstTextOfEachRole) {
  // Counts the questions that get past the cache and passes them on, so the texts remain those of
  // the simulation.
  struct CountingAcc : sim::SimAccessibility {
    int asked = 0;
    Text GetRoleText(std::uint32_t role) override {
      ++asked;
      return SimAccessibility::GetRoleText(role);
    }
  } acc;
  RoleTextCache cache;
  EXPECT_EQ(Utf8(cache.Get(acc, 30)), "链接");
  EXPECT_EQ(Utf8(cache.Get(acc, 30)), "链接");
  EXPECT_EQ(Utf8(cache.Get(acc, 34)), "列表项目");
  // Three reads, two questions: role 30 is asked for once and then repeated from the cache, role
  // 34 is new.
  EXPECT_EQ(acc.asked, 2);
}

// Child ids of the enumeration, written as "obj:<name>" or "id:<n>".
std::vector<std::string> ChildIds(const std::vector<AccChild>& children) {
  std::vector<std::string> out;
  for (const auto& c : children) {
    if (c.hasObject) {
      // A child with an object of its own is addressed as that object with child id 0; a simple
      // child keeps its number. The cast expects objects made by the simulation.
      auto* o = dynamic_cast<SimAccObject*>(c.element.object.get());
      EXPECT_EQ(c.element.child.type, Variant::Type::I4);
      EXPECT_EQ(c.element.child.i4, 0);
      out.push_back("obj:" + Utf8(o->Node()->name.value_or(u"")));
    } else {
      out.push_back("id:" + std::to_string(c.element.child.i4));
    }
  }
  return out;
}

TEST(EnumAccChildren, YieldsObjectsAsThemselvesAndSimpleChildrenByNumber) {
  struct Case {
    const char* label;
    bool enumerator;
    std::optional<std::int32_t> reportedCount;
    std::vector<std::string> expected;
  };
  // The reported count is an upper limit, not a promise: 2 cuts three children down to the first
  // two, 5 still gives three, 0 and -1 give none. Without a reported count the result is the same
  // with and without an enumerator.
  const std::vector<Case> cases = {
      {"enumerator", true, std::nullopt, {"id:1", "obj:b", "id:3"}},
      {"no enumerator", false, std::nullopt, {"id:1", "obj:b", "id:3"}},
      {"count says fewer", true, 2, {"id:1", "obj:b"}},
      {"count says more than delivered", true, 5, {"id:1", "obj:b", "id:3"}},
      {"count zero", true, 0, {}},
      {"count negative", false, -1, {}},
  };
  for (const auto& c : cases) {
    auto root = Pane(u"root", {Button(u"a"), Pane(u"b", {}), Button(u"c")});
    root->hasEnumerator = c.enumerator;
    root->reportedChildCount = c.reportedCount;
    Tree t(root);
    std::shared_ptr<IAccessible> parent = t.root;
    EXPECT_EQ(ChildIds(EnumAccChildren(t.s.accessibility, parent)), c.expected) << c.label;
  }
}

TEST(EnumAccChildren, ASimpleChildIsReadThroughItsParent) {
  Tree t(Pane(u"root", {Button(u"a"), Button(u"b")}));
  std::shared_ptr<IAccessible> parent = t.root;
  const auto children = EnumAccChildren(t.s.accessibility, parent);
  ASSERT_EQ(children.size(), 2u);
  // A simple child has no object, so its element holds the parent's pointer and the child's
  // number. The second button is therefore read as child 2 of the root.
  EXPECT_EQ(children[1].element.object, parent);
  Text name;
  GetAccName(t.s.accessibility, *children[1].element.object, children[1].element.child, name);
  EXPECT_EQ(Utf8(name), "b");
}

// One fetch from a fresh enumerator, without Reset. A number beside objects
// given as objects is a simple element and is not asked for an object; where
// every child comes by number, each is asked.
TEST(EnumAccChildren, TakesAllChildrenInOneFetchAndAsksForTheObjectOfEachNumberedOne) {
  struct Case {
    const char* label;
    bool byNumber;
    int objectQuestions;
  };
  for (const Case c : {Case{"objects as objects", false, 0}, Case{"every child by number", true, 4}}) {
    auto root = Pane(u"root", {Button(u"a"), Pane(u"b", {}), Button(u"c"), Button(u"d")});
    // The list of children must come out the same in both cases; only the number of questions
    // differs. All four numbers are asked about, though only the second yields an object.
    if (c.byNumber) sim::ServeObjectChildrenById(*root);
    Tree t(root);
    std::shared_ptr<IAccessible> parent = t.root;
    EXPECT_EQ(ChildIds(EnumAccChildren(t.s.accessibility, parent)),
              (std::vector<std::string>{"id:1", "obj:b", "id:3", "id:4"}))
        << c.label;
    const auto calls = t.s.accessibility.Calls().Snapshot();
    EXPECT_EQ(calls.at("get_accChildCount"), 1) << c.label;
    EXPECT_EQ(calls.at("Next"), 1) << c.label;
    EXPECT_EQ(calls.count("Reset"), 0u) << c.label;
    // A method that was not called has no entry in the snapshot, and at() would throw for it,
    // hence the count() first.
    EXPECT_EQ(calls.count("get_accChild") ? calls.at("get_accChild") : 0, c.objectQuestions) << c.label;
  }
}

// A server that is its own enumerator keeps the position its last user left:
// a short fetch starts over, so every walk sees every child.
TEST(EnumAccChildren, AnEnumeratorLeftAtItsEndOrHalfWayStartsOver) {
  auto root = Pane(u"root", {Button(u"a"), Pane(u"b", {}), Button(u"c")});
  root->enumeratorKeepsPosition = true;
  Tree t(root);
  std::shared_ptr<IAccessible> parent = t.root;
  const std::vector<std::string> all = {"id:1", "obj:b", "id:3"};
  EXPECT_EQ(ChildIds(EnumAccChildren(t.s.accessibility, parent)), all) << "fresh";
  // The walk before took all three children, so the first fetch here starts at the end and comes
  // up short.
  EXPECT_EQ(ChildIds(EnumAccChildren(t.s.accessibility, parent)), all) << "left at its end";
  std::vector<Variant> one;
  std::uint32_t fetched = 0;
  // Puts the shared position behind the first child: back to the start, then one step. A walk that
  // went on from there would miss "id:1".
  parent->QueryEnumVariant()->Reset();
  parent->QueryEnumVariant()->Next(1, one, fetched);
  EXPECT_EQ(ChildIds(EnumAccChildren(t.s.accessibility, parent)), all) << "left half way";
}

// A server may enumerate a child object by its number and hand the object out
// through get_accChild only; the parent then answers nothing for that number.
TEST(EnumAccChildren, ANumberedChildThatGivesAnObjectIsThatObject) {
  auto root = Pane(u"root", {Button(u"a"), Pane(u"b", {Button(u"b1")}), Button(u"c")});
  sim::ServeObjectChildrenById(*root);
  Tree t(root);
  std::shared_ptr<IAccessible> parent = t.root;
  const auto children = EnumAccChildren(t.s.accessibility, parent);
  // The inner button b1 is not in the list: the enumeration stays on one level.
  EXPECT_EQ(ChildIds(children), (std::vector<std::string>{"id:1", "obj:b", "id:3"}));
  ASSERT_EQ(children.size(), 3u);
  Text name;
  GetAccName(t.s.accessibility, *children[1].element.object, children[1].element.child, name);
  EXPECT_EQ(Utf8(name), "b");
  // Shows why the number has to be exchanged for the object: read through the parent, child 2
  // gives an error text instead of "b".
  GetAccName(t.s.accessibility, *t.root, Variant::I4(2), name);
  EXPECT_EQ(Utf8(name), "Error Argument");
}

TEST(EnumAccChildren, ChildrenAfterTheVisitStopsAreNotAskedFor) {
  Tree t(Pane(u"root", {Button(u"a"), Button(u"b"), Button(u"c")}));
  std::shared_ptr<IAccessible> parent = t.root;
  std::vector<std::string> seen;
  // Returning false ends the walk. After the first child one id is stored and the walk goes on;
  // after the second the size is 2 and it stops. Objects are asked for child by child as the visit
  // proceeds, so the third button costs no call.
  EnumAccChildren(t.s.accessibility, parent, 3, [&](const AccChild& c) {
    seen.push_back("id:" + std::to_string(c.element.child.i4));
    return seen.size() < 2;
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"id:1", "id:2"}));
  EXPECT_EQ(t.s.accessibility.Calls().Snapshot().at("get_accChild"), 2);
}

}  // namespace
}  // namespace quorvel
