/*
 * Writes the bytes to a randomly named sibling file and renames it over the target, so a failed
 * write leaves the old target as it was. Staying in the same folder keeps the rename within one
 * volume.
 */
#include "log/export/AtomicFile.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <system_error>

#include "log/LogLocation.h"
#include "platform/TextUtil.h"

namespace quorvel {

void WriteFileAtomically(const Text& path, std::string_view bytes) {
  const std::filesystem::path target = ToFsPath(path);
  std::random_device random;
  const std::filesystem::path temp =
      ToFsPath(path + u"." + IntToText(static_cast<std::int64_t>(random() & 0x7FFFFFFF)) + u".tmp");
  try {
    {
      // The inner scope closes the stream before the rename, which Windows can refuse for an open
      // file.
      std::ofstream out(temp, std::ios::binary | std::ios::trunc);
      if (!out) throw std::runtime_error("cannot create " + TextToUtf8(path));
      out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      out.flush();
      if (!out) throw std::runtime_error("cannot write " + TextToUtf8(path));
    }
    std::error_code ec;
    std::filesystem::rename(temp, target, ec);
    if (ec) throw std::runtime_error("cannot replace " + TextToUtf8(path) + ": " + ec.message());
  } catch (...) {
    std::error_code ignored;
    // The error_code overload does not throw, so the original exception reaches the caller.
    std::filesystem::remove(temp, ignored);
    throw;
  }
}

}  // namespace quorvel
