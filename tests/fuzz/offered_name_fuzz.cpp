// Offered name -> target. Whatever name, nick and number a sender's chat
// brings, with any of the window's folder and file templates or a template of
// any text, the target the save dialog is given is one entry inside the
// chosen folder as Windows reads it, takes no name that stands or that a
// running transfer holds (its temporary name included), leaves an ordinary
// name as it was, and a target that cannot be given says why.
#include <clocale>
#include <cstdlib>
#include <cstdio>

#include "core/naming/PathText.h"
#include "core/naming/RunTemplates.h"
#include "core/naming/SafeName.h"
#include "core/naming/TargetClaims.h"
#include "core/records/OfferLedger.h"
#include "core/saving/BatchFolder.h"
#include "core/saving/DialogFilling.h"
#include "platform/sim/SimPlatform.h"
#include "platform/TextUtil.h"
#include "tests/fuzz/FuzzInput.h"
#include "tests/fuzz/WindowsPathReading.h"

using namespace quorvel;
using namespace quorvel::fuzz;

namespace {

const Text kStorageFolders[] = {
    u"D:\\收件\\",
    u"C:\\Users\\张三\\Desktop\\",
    u"\\\\nas\\share\\客户\\",
    u"E:\\",
    u"D:\\a.b\\c d\\",
    // Near the path limit: most names must be shortened or given up.
    u"D:\\" + Text(200, u'x') + u"\\",
};

const Text kFolderTemplates[] = {u"<日期>", u"<日期>\\<昵称>", u"<昵称>\\<日期>", u"<QQ>\\<日期>\\<昵称>", u""};
const Text kFileTemplates[] = {u"<文件名>", u"<昵称>-<文件名>", u"<日期>-<文件名>", u"<日期>-<昵称>-<文件名>",
                               u"<昵称>-<日期>-<文件名>"};

// A name as plain as names come: it must arrive as it was sent.
bool IsOrdinaryName(const Text& name) {
  if (name.empty() || name.size() > 60) return false;
  const auto dot = name.find(u'.');
  if (dot != name.rfind(u'.') || dot == 0 || dot + 1 == name.size()) return false;
  const Text base = dot == Text::npos ? name : name.substr(0, dot);
  bool cjkBase = false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char16_t c = name[i];
    const bool ascii = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' ||
                       c == u'_' || c == u'(' || c == u')' || c == u'.';
    const bool han = c >= 0x4E00 && c <= 0x9FFF;
    if (han && i < base.size()) cjkBase = true;
    if (!ascii && !han) return false;
  }
  // Device names are short and Latin before their first dot; link endings
  // are refused.
  if (!cjkBase && base.size() < 7) return false;
  const Text ext = dot == Text::npos ? Text{} : FoldCase(name.substr(dot));
  for (const Text bad : {u".LNK", u".URL", u".SCF", u".LOCAL"})
    if (ext == bad) return false;
  return true;
}

[[noreturn]] void Fail(const char* what, const Text& name, const Text& detail) {
  std::fprintf(stderr, "offered-name property broken: %s\n  name: %s\n  got: %s\n", what, TextToUtf8(name).c_str(),
               TextToUtf8(detail).c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::setlocale(LC_ALL, "C.UTF-8");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzReader in(data, size);
  const Text storage = kStorageFolders[in.Pick(std::size(kStorageFolders))];
  const Text folderTemplate = kFolderTemplates[in.Pick(std::size(kFolderTemplates))];
  const std::uint8_t fileChoice = in.Byte();
  const bool anyFileTemplate = fileChoice >= std::size(kFileTemplates);
  const Text fileTemplate = anyFileTemplate ? in.ShortText(40) : Text(kFileTemplates[fileChoice]);
  const bool folderOffer = in.Bool();
  const std::uint8_t taken = in.Byte();  // bit i: candidate i stands; bit 4+i: a transfer holds it
  Offer record;
  record.nick = in.ShortText(40);
  record.qq = in.ShortText(20);
  record.offeredName = in.RestText();

  sim::SimPlatform s;
  auto claims = std::make_shared<TargetClaims>();
  RunConfiguration config;
  config.folderTemplate = RunSavePath(storage, folderTemplate);
  config.saveName = WellFormedFileTemplate(fileTemplate);
  record.targetFolder = config.folderTemplate;

  // What stands and what running transfers hold, as the program and the file
  // system make names (no trailing dots or blanks): the name as the name rule
  // makes it, that name in other letter case, its temporary name, and the
  // first numbered name.
  const Text firstFolder = ExpandNameTemplate(s, config.folderTemplate, record);
  const Text plain = SafeOfferedName(record.offeredName);
  const Text ext = plain.substr(WithoutExtension(plain).size());
  const Text candidates[] = {plain, FoldCase(plain), TransferTempName(plain),
                             WithoutExtension(plain) + u"(1)" + ext};
  std::vector<TargetClaims::Claim> held;
  std::vector<Text> heldPaths;  // as Windows reads them, for the check below
  for (std::size_t i = 0; i < std::size(candidates); ++i) {
    const Text at = firstFolder + candidates[i];
    if (taken & (1u << i)) {
      if (i == 1) s.files.AddDirectory(at); else s.files.AddFile(at);
    }
    if (taken & (16u << i)) {
      held.push_back(ClaimArrival(*claims, at));
      heldPaths.push_back(at);
      heldPaths.push_back(TransferTempName(at));
    }
  }
  auto heldByATransfer = [&](const Text& path) {
    for (const Text& h : heldPaths)
      if (ReadWindowsPath(h) == ReadWindowsPath(path)) return true;
    return false;
  };

  // The batch road, where the client names the files itself: it may take
  // two offers only when they arrive as two files, temporary files included.
  const std::vector<Text> pair = {record.offeredName, candidates[taken % std::size(candidates)]};
  if (BatchRoadTakes(firstFolder, pair)) {
    for (const Text& a : {pair[0], TransferTempName(pair[0])})
      for (const Text& b : {pair[1], TransferTempName(pair[1])})
        if (ReadWindowsPath(firstFolder + a) == ReadWindowsPath(firstFolder + b))
          Fail("a batch whose client writes two offers over each other", pair[0], pair[1]);
  }

  DialogFill fill{s, config, record, {}, {}, [claims](const Text& path) { return claims->IsClaimed(path); },
                  folderOffer ? OfferKind::Folder : OfferKind::File};
  const bool given = DecideTarget(fill);
  if (given != !fill.failure.has_value()) Fail("a target refused without a reason", record.offeredName, record.saveName);
  if (!given) {
    if (OfferFailureText(*fill.failure).empty()) Fail("a reason the user cannot read", record.offeredName, {});
    return 0;
  }
  if (!IsInside(record.targetFolder, storage)) Fail("folder outside the chosen folder", record.offeredName, record.targetFolder);

  // What the client is told to write, and the temporary file it writes first.
  const Text target = folderOffer ? record.saveName + record.offeredName : record.saveName;
  const Text folder = FolderOf(target);
  const Text leaf = target.substr(target.find_last_of(u'\\') + 1);
  if (!IsInside(folder, record.targetFolder)) Fail("target outside its folder", record.offeredName, target);
  if (!IsOneEntryInside(target, folder, leaf)) Fail("target not one entry of its folder", record.offeredName, target);
  if (leaf != SafeOfferedName(leaf)) Fail("target name not a plain name", record.offeredName, target);
  if (IsDeviceName(leaf)) Fail("target names a device", record.offeredName, target);
  if (leaf.size() > kMaxNameUnits) Fail("target name too long", record.offeredName, target);
  if (!folderOffer) {
    const Text temp = TransferTempName(target);
    if (target.size() > kMaxPathUnits || temp.size() > kMaxPathUnits) Fail("target too long", record.offeredName, target);
    for (const Text& path : {target, temp}) {
      if (s.files.GetFileInfo(path)) Fail("target replaces what stands", record.offeredName, path);
      if (heldByATransfer(path)) Fail("target of a running transfer", record.offeredName, path);
    }
  } else if (s.files.GetFileInfo(target) || heldByATransfer(target)) {
    Fail("folder arrives where one stands", record.offeredName, target);
  }
  const bool fits = firstFolder.size() + record.offeredName.size() + 4 <= kMaxPathUnits;  // ".tmp" may grow it
  if (taken == 0 && fits && fileTemplate == u"<文件名>" && !anyFileTemplate && IsOrdinaryName(record.offeredName) &&
      target != firstFolder + record.offeredName)
    Fail("an ordinary name changed", record.offeredName, target);
  return 0;
}
