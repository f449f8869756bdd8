#include "log/export/CompoundFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace quorvel::test {
namespace {

std::uint32_t U32(const std::string& b, std::size_t at) {
  std::uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

// Reads the one stream back the way a reader does: FAT sectors from the
// header's and the DIFAT sectors' lists, then the stream's chain.
std::string ReadStreamBack(const std::string& file) {
  constexpr std::size_t kSector = 512;
  auto sector = [&](std::uint32_t n) { return (n + 1) * kSector; };
  EXPECT_EQ(file.substr(0, 8), std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
  EXPECT_EQ(file.size() % kSector, 0u);
  const std::uint32_t fatCount = U32(file, 0x2C);
  std::vector<std::uint32_t> fatSectors;
  for (std::uint32_t i = 0; i < 109 && fatSectors.size() < fatCount; ++i) fatSectors.push_back(U32(file, 0x4C + 4 * i));
  for (std::uint32_t d = U32(file, 0x44); fatSectors.size() < fatCount && d != 0xFFFFFFFE;) {
    for (std::uint32_t i = 0; i < 127 && fatSectors.size() < fatCount; ++i) fatSectors.push_back(U32(file, sector(d) + 4 * i));
    d = U32(file, sector(d) + 4 * 127);
  }
  std::vector<std::uint32_t> fat;
  for (auto s : fatSectors) {
    for (std::uint32_t i = 0; i < 128; ++i) fat.push_back(U32(file, sector(s) + 4 * i));
  }
  const std::size_t entry = sector(U32(file, 0x30)) + 128;  // the entry after the root
  const std::uint32_t size = U32(file, entry + 0x78);
  std::string stream;
  for (std::uint32_t s = U32(file, entry + 0x74); s != 0xFFFFFFFE && stream.size() < size + kSector; s = fat.at(s)) {
    stream += file.substr(sector(s), kSector);
  }
  stream.resize(size);
  return stream;
}

TEST(CompoundFileTest, TheStreamReadsBackAtEverySize) {
  // Small (padded to the mini-stream cutoff), one FAT sector, several, and
  // beyond the 109 FAT sectors that the header lists (DIFAT sectors needed).
  for (std::size_t size : {10u, 4096u, 70000u, 9000000u}) {
    std::string stream(size, '\0');
    for (std::size_t i = 0; i < size; ++i) stream[i] = static_cast<char>(i * 131 % 251);
    const std::string file = WrapInCompoundFile(u"Workbook", stream);
    std::string back = ReadStreamBack(file);
    if (size < 4096) {
      EXPECT_EQ(back.substr(size), std::string(4096 - size, '\0'));
      back.resize(size);
    }
    EXPECT_TRUE(back == stream) << "size " << size;
  }
}

}  // namespace
}  // namespace quorvel::test
