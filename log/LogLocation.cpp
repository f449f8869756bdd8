/*
 * Joins folder and file names as UTF-16 text and converts the result for the C++ library or
 * SQLite; nothing here touches the disk.
 */
#include "log/LogLocation.h"

#include "platform/TextUtil.h"

namespace quorvel {

Text DataFilePath(const Text& dataFolder, const Text& name) {
  Text path = dataFolder;
  // An empty folder gets no separator, so the name stays relative.
  if (!path.empty() && path.back() != u'\\' && path.back() != u'/') {
#ifdef _WIN32
    path.push_back(u'\\');
#else
    path.push_back(u'/');
#endif
  }
  return path + name;
}

std::filesystem::path ToFsPath(const Text& path) {
#ifdef _WIN32
  return std::filesystem::path(std::wstring(path.begin(), path.end()));
#else
  return std::filesystem::path(TextToUtf8(path));
#endif
}

std::string ToSqliteFileName(const Text& path) { return TextToUtf8(path); }

}  // namespace quorvel
