#include "log/export/CompoundFile.h"

#include <stdexcept>

#include "log/export/ByteWriter.h"

namespace quorvel {

namespace {

constexpr std::uint32_t kSector = 512;
constexpr std::uint32_t kIdsPerSector = kSector / 4;
constexpr std::uint32_t kHeaderDifatSlots = 109;
constexpr std::uint32_t kDifatIdsPerSector = kIdsPerSector - 1;  // the last one chains
constexpr std::uint32_t kFree = 0xFFFFFFFF;
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kFatSect = 0xFFFFFFFD;
constexpr std::uint32_t kDifSect = 0xFFFFFFFC;
constexpr std::uint32_t kNoStream = 0xFFFFFFFF;
// Smaller streams would belong in the mini stream; padding is simpler and
// readers stop at the workbook's EOF record.
constexpr std::uint32_t kMiniStreamCutoff = 4096;

void PutDirectoryEntry(std::string& out, const Text& name, std::uint8_t type, std::uint32_t child, std::uint32_t start,
                       std::uint32_t size) {
  const std::size_t begin = out.size();
  for (std::size_t i = 0; i < 32; ++i) PutU16(out, i < name.size() ? name[i] : 0);
  PutU16(out, name.empty() ? 0 : static_cast<std::uint32_t>((name.size() + 1) * 2));
  PutU8(out, type);
  PutU8(out, 1);  // black: a one-node tree needs no balancing
  PutU32(out, kNoStream);
  PutU32(out, kNoStream);
  PutU32(out, child);
  out.append(16 + 4 + 8 + 8, '\0');  // CLSID, state bits, creation and modification times
  PutU32(out, start);
  PutU32(out, size);
  PutU32(out, 0);
  if (out.size() - begin != 128) throw std::logic_error("directory entry size");
}

}  // namespace

std::string WrapInCompoundFile(const Text& streamName, std::string stream) {
  if (stream.size() < kMiniStreamCutoff) stream.resize(kMiniStreamCutoff, '\0');
  if (stream.size() > 0x7FFFFFFFu) throw std::length_error("workbook too large");
  const auto streamSize = static_cast<std::uint32_t>(stream.size());
  const std::uint32_t dataSectors = (streamSize + kSector - 1) / kSector;
  const std::uint32_t dirSectors = 1;

  std::uint32_t fatSectors = 1, difatSectors = 0;
  for (;;) {
    difatSectors = fatSectors > kHeaderDifatSlots
                       ? (fatSectors - kHeaderDifatSlots + kDifatIdsPerSector - 1) / kDifatIdsPerSector
                       : 0;
    const std::uint32_t total = fatSectors + difatSectors + dirSectors + dataSectors;
    if (fatSectors * kIdsPerSector >= total) break;
    ++fatSectors;
  }
  // Sector order: FAT, DIFAT, directory, stream.
  const std::uint32_t firstDifat = fatSectors;
  const std::uint32_t dirSector = fatSectors + difatSectors;
  const std::uint32_t firstData = dirSector + dirSectors;

  std::string out;
  out.reserve(kSector * (1 + firstData + dataSectors));
  out.append("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  out.append(16, '\0');  // CLSID
  PutU16(out, 0x003E);   // minor version
  PutU16(out, 0x0003);   // major version 3: 512-byte sectors
  PutU16(out, 0xFFFE);   // little-endian
  PutU16(out, 9);        // sector shift
  PutU16(out, 6);        // mini sector shift
  out.append(6, '\0');
  PutU32(out, 0);  // directory sectors (always 0 in version 3)
  PutU32(out, fatSectors);
  PutU32(out, dirSector);
  PutU32(out, 0);  // transaction signature
  PutU32(out, kMiniStreamCutoff);
  PutU32(out, kEndOfChain);  // no mini FAT
  PutU32(out, 0);
  PutU32(out, difatSectors ? firstDifat : kEndOfChain);
  PutU32(out, difatSectors);
  for (std::uint32_t i = 0; i < kHeaderDifatSlots; ++i) PutU32(out, i < fatSectors ? i : kFree);

  // The FAT.
  const std::uint32_t fatEntries = fatSectors * kIdsPerSector;
  for (std::uint32_t s = 0; s < fatEntries; ++s) {
    std::uint32_t next = kFree;
    if (s < fatSectors) next = kFatSect;
    else if (s < dirSector) next = kDifSect;
    else if (s == dirSector) next = kEndOfChain;
    else if (s < firstData + dataSectors) next = s + 1 == firstData + dataSectors ? kEndOfChain : s + 1;
    PutU32(out, next);
  }
  // DIFAT sectors: the FAT sectors beyond the header's 109.
  std::uint32_t listed = kHeaderDifatSlots;
  for (std::uint32_t d = 0; d < difatSectors; ++d) {
    for (std::uint32_t i = 0; i < kDifatIdsPerSector; ++i, ++listed) PutU32(out, listed < fatSectors ? listed : kFree);
    PutU32(out, d + 1 < difatSectors ? firstDifat + d + 1 : kEndOfChain);
  }
  // Directory: the root storage and the one stream; the other slots unused.
  PutDirectoryEntry(out, u"Root Entry", 5, 1, kEndOfChain, 0);
  PutDirectoryEntry(out, streamName, 2, kNoStream, firstData, streamSize);
  PutDirectoryEntry(out, Text(), 0, kNoStream, 0, 0);
  PutDirectoryEntry(out, Text(), 0, kNoStream, 0, 0);

  out += stream;
  out.resize(kSector * (1 + firstData + dataSectors), '\0');
  return out;
}

}  // namespace quorvel
