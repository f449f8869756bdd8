#include "LogTestSupport.h"

#include <fstream>
#include <iterator>
#include <random>

#include "log/LogLocation.h"

namespace qv::test {

TempFolder::TempFolder() {
  std::random_device random;
  path_ = std::filesystem::temp_directory_path() / ("quorvel-log-" + std::to_string(random()) + std::to_string(random()));
  std::filesystem::create_directories(path_);
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

Text AsText(const std::filesystem::path& p) {
#ifdef _WIN32
  const std::wstring w = p.wstring();
  return Text(w.begin(), w.end());
#else
  return Utf8ToText(p.string());
#endif
}

Text TempFolder::AsDataFolder() const {
#ifdef _WIN32
  return AsText(path_) + u"\\";
#else
  return AsText(path_) + u"/";
#endif
}

std::string ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace qv::test
