/*
 * Turns scenario JSON into the plan structures, checking types, ranges and allowed words on the
 * way. LoadScenario reads the file and passes its text to ParseScenario, which calls one parser
 * per window, offer and fault block; ParseNode calls itself for nested elements. The small readers
 * Str, Num and Flag give optional fields their fallback. Bad input leaves as std::runtime_error,
 * either thrown directly by a parser or converted from a JSON library exception in ParseScenario.
 */
#include "Scenario.h"

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "Text.h"

namespace fakeqq {
namespace {

using nlohmann::json;

// Missing and null both give the fallback, but an empty string counts as a value and is returned
// as it is. Num and Flag treat missing and null the same way.
std::wstring Str(const json& j, const char* key, const std::wstring& fallback = {}) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return fallback;
  if (!it->is_string()) throw std::runtime_error(std::string("field '") + key + "' must be a string");
  return Widen(it->get<std::string>());
}

// Accepts a number with a fraction too and converts it to T, so 2.7 read as int becomes 2. A
// boolean is not a number here and throws.
template <typename T>
T Num(const json& j, const char* key, T fallback) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return fallback;
  if (!it->is_number()) throw std::runtime_error(std::string("field '") + key + "' must be a number");
  return it->get<T>();
}

bool Flag(const json& j, const char* key, bool fallback) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return fallback;
  if (!it->is_boolean()) throw std::runtime_error(std::string("field '") + key + "' must be true or false");
  return it->get<bool>();
}

NodePlan ParseNode(const json& j) {
  if (!j.is_object()) throw std::runtime_error("a tree element must be an object");
  NodePlan n;
  n.role = Num<int>(j, "role", 0);
  // A null name counts as no name, while "" sets hasName with an empty text; the two must stay
  // distinct because a missing name is served differently.
  if (j.contains("name") && !j["name"].is_null()) {
    n.hasName = true;
    n.name = Str(j, "name");
  }
  n.offer = Str(j, "offer");
  n.appearMs = Num<int>(j, "appear_ms", 0);
  if (n.appearMs < 0) throw std::runtime_error("'appear_ms' must not be negative");
  n.appearOnClick = Flag(j, "appear_on_click", false);
  n.leaveOnClick = Flag(j, "leave_on_click", false);
  // Read without the helpers, so null is not the same as missing here: the conversion throws a
  // JSON exception, which ParseScenario rewraps. The same holds for "size" and "pos" of a window.
  if (auto it = j.find("rect"); it != j.end()) {
    auto r = it->get<std::vector<int>>();
    if (r.size() != 4) throw std::runtime_error("'rect' is [x, y, width, height]");
    n.rect = std::array<int, 4>{r[0], r[1], r[2], r[3]};
  }
  if (auto it = j.find("children"); it != j.end()) {
    for (const auto& c : *it) n.children.push_back(ParseNode(c));
  }
  // An element with children can only be walked into through an object of its own.
  n.object = Flag(j, "object", !n.children.empty());
  // Since the default is already true when there are children, this fails only on an explicit
  // "object": false.
  if (!n.object && !n.children.empty())
    throw std::runtime_error("an element with children must have \"object\": true");
  return n;
}

WindowPlan ParseWindow(const json& j) {
  WindowPlan w;
  w.kind = j.value("kind", std::string("chat"));
  if (w.kind != "chat" && w.kind != "popup") throw std::runtime_error("window kind must be chat or popup");
  // Set before "size" is read, so a popup is 220 by 135 unless the scenario gives its own size.
  if (w.kind == "popup") {
    w.width = 220;
    w.height = 135;
  }
  w.title = Str(j, "title", w.kind == "popup" ? L"" : L"张三");
  if (auto it = j.find("size"); it != j.end()) {
    auto s = it->get<std::vector<int>>();
    if (s.size() != 2) throw std::runtime_error("'size' is [width, height]");
    w.width = s[0];
    w.height = s[1];
  }
  if (auto it = j.find("pos"); it != j.end()) {
    auto p = it->get<std::vector<int>>();
    if (p.size() != 2) throw std::runtime_error("'pos' is [x, y]");
    w.pos = std::array<int, 2>{p[0], p[1]};
  }
  w.visible = Flag(j, "visible", true);
  w.closeAfterTransferMs = Num<int>(j, "close_after_transfer_ms", -1);
  w.minimised = Flag(j, "minimised", false);
  // The optional stays empty when the field is missing or null, which keeps a window without a
  // moment of its own apart from one that states -1.
  if (auto it = j.find("msg_hang_from_ms"); it != j.end() && !it->is_null())
    w.msgHangFromMs = Num<int>(j, "msg_hang_from_ms", -1);
  if (auto it = j.find("tree"); it != j.end()) {
    for (const auto& c : *it) w.tree.push_back(ParseNode(c));
  }
  return w;
}

OfferPlan ParseOffer(const json& j) {
  OfferPlan o;
  // The fallbacks for bytes and duration are the OfferPlan defaults, so those values are kept in
  // one place.
  o.bytes = Num<long long>(j, "bytes", o.bytes);
  o.durationMs = Num<int>(j, "duration_ms", o.durationMs);
  o.result = j.value("result", std::string("ok"));
  if (o.result != "ok" && o.result != "fail" && o.result != "stall")
    throw std::runtime_error("offer result must be ok, fail or stall");
  // The presence of the key makes the offer a folder, so an empty list gives a folder without
  // files.
  if (auto it = j.find("folder"); it != j.end()) {
    o.isFolder = true;
    for (const auto& f : *it) o.folderFiles.push_back(Widen(f.get<std::string>()));
  }
  o.keep = Flag(j, "keep", false);
  o.resumePath = Str(j, "resume_path");
  o.prefill = Str(j, "prefill");
  o.prefillDialogs = Num<int>(j, "prefill_dialogs", -1);
  o.finishOnFile = Str(j, "finish_on_file");
  o.fillDuring = Flag(j, "fill_during", false);
  // Needs isFolder, so it must come after "folder" has been read; the order of the keys in the
  // JSON does not matter.
  if (o.fillDuring && !o.isFolder) throw std::runtime_error("'fill_during' is for a folder offer");
  return o;
}

// Moments and the click count default to -1 for never, because 0 is a usable value there; delays
// and save counts default to 0 for no effect.
FaultPlan ParseFaults(const json& j) {
  FaultPlan f;
  f.accDelayMs = Num<int>(j, "acc_delay_ms", 0);
  f.accHangFromMs = Num<int>(j, "acc_hang_from_ms", -1);
  f.exitAtMs = Num<int>(j, "exit_at_ms", -1);
  f.dialogDelayMs = Num<int>(j, "dialog_delay_ms", 0);
  f.prefill = Str(j, "prefill");
  f.decoyDialogAtMs = Num<int>(j, "decoy_dialog_at_ms", -1);
  f.i4ObjectChildren = Flag(j, "i4_object_children", false);
  f.relayout = Flag(j, "relayout", false);
  f.lockedInput = Flag(j, "locked_input", false);
  f.cancelControl = Flag(j, "cancel_control", false);
  f.msgHangFromMs = Num<int>(j, "msg_hang_from_ms", -1);
  f.msgHangOnFile = Str(j, "msg_hang_on_file");
  f.inputDelayMs = Num<int>(j, "input_delay_ms", 0);
  f.restartAfterClicks = Num<int>(j, "restart_after_clicks", -1);
  f.restartDelayMs = Num<int>(j, "restart_delay_ms", 3000);
  if (f.restartDelayMs < 0) throw std::runtime_error("restart_delay_ms must not be negative");
  f.diskFullSaves = Num<int>(j, "disk_full_saves", 0);
  if (f.diskFullSaves < 0) throw std::runtime_error("disk_full_saves must not be negative");
  f.lateBoxSaves = Num<int>(j, "late_box_saves", 0);
  if (f.lateBoxSaves < 0) throw std::runtime_error("late_box_saves must not be negative");
  const std::wstring lateBoxAt = Str(j, "late_box_at", L"opened");
  if (lateBoxAt != L"opened" && lateBoxAt != L"confirmed")
    throw std::runtime_error("late_box_at must be opened or confirmed");
  // Only two words get this far, so "confirmed" gives true, and "opened" or a missing field gives
  // false.
  f.lateBoxAtConfirm = lateBoxAt == L"confirmed";
  return f;
}

}  // namespace

const OfferPlan& Scenario::Offer(const std::wstring& name) const {
  // Static because a reference to it is returned. An offer the scenario does not list thus behaves
  // as 1024 bytes that succeed after 1000 ms, and the lookup adds nothing to the map.
  static const OfferPlan kDefault;
  auto it = offers.find(name);
  return it == offers.end() ? kDefault : it->second;
}

Scenario ParseScenario(const std::string& utf8Json) {
  json root;
  try {
    root = json::parse(utf8Json);
  } catch (const json::exception& e) {
    throw std::runtime_error(std::string("scenario is not valid JSON: ") + e.what());
  }
  // A separate block from the parse above, so that broken syntax and a wrong field type get
  // different messages. The runtime_error thrown by the parsers is no json::exception and passes
  // through with its own text.
  try {
    Scenario s;
    s.qq = Str(root, "qq", s.qq);
    if (auto it = root.find("windows"); it != root.end()) {
      for (const auto& w : *it) s.windows.push_back(ParseWindow(w));
    }
    if (auto it = root.find("offers"); it != root.end()) {
      for (const auto& [name, plan] : it->items()) s.offers[Widen(name)] = ParseOffer(plan);
    }
    if (auto it = root.find("faults"); it != root.end()) s.faults = ParseFaults(*it);
    return s;
  } catch (const json::exception& e) {
    throw std::runtime_error(std::string("scenario field of the wrong type: ") + e.what());
  }
}

Scenario LoadScenario(const std::wstring& path) {
  std::ifstream in(std::filesystem::path(path), std::ios::binary);
  if (!in) throw std::runtime_error("cannot open scenario " + Narrow(path));
  std::stringstream buf;
  buf << in.rdbuf();
  std::string text = buf.str();
  // Drops a UTF-8 byte order mark; searching back from position 0 can match only at the very start
  // of the text.
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
  return ParseScenario(text);
}

}  // namespace fakeqq
