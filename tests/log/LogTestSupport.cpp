/*
 * Reads and writes whole files as raw bytes, so that tests can compare and damage log files
 * exactly; a file that cannot be opened reads as an empty string.
 */
#include "LogTestSupport.h"

#include <fstream>
#include <iterator>

#include "log/LogLocation.h"

namespace quorvel::test {

std::string ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace quorvel::test
