#pragma once
// A folder of the test's own under the system's temporary folder, made new
// (never one that already stood) and removed with everything in it. Suites
// run at once from several build trees, so no two runs may share a name.
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

#include "platform/TextUtil.h"
#include "platform/Types.h"

namespace quorvel::test {

class TempFolder {
 public:
  // base: where it is made (a memory-backed folder for a test that writes much).
  explicit TempFolder(const std::filesystem::path& base = std::filesystem::temp_directory_path()) {
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string name = "quorvel-test-";
      name += std::to_string(random());
      name += '-';
      name += std::to_string(random());
      path_ = base / name;
      std::error_code error;
      // False when the name stood already: another run owns it.
      if (std::filesystem::create_directory(path_, error)) return;
    }
    std::string why = "no new folder could be made in ";
    why += base.string();
    throw std::runtime_error(why);
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // The folder as the program names it, ending in a separator.
  Text AsDataFolder() const {
#ifdef _WIN32
    const std::wstring wide = path_.wstring();
    return Text(wide.begin(), wide.end()) + u"\\";
#else
    return Utf8ToText(path_.string()) + u"/";
#endif
  }

 private:
  std::filesystem::path path_;
};

}  // namespace quorvel::test
