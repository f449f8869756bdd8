#pragma once
// The registry. A key is held open for the lifetime of its object.
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/Types.h"

namespace quorvel {

enum class RegRoot { CurrentUser, LocalMachine };

class IRegKey {
 public:
  virtual ~IRegKey() = default;
  virtual bool ValueExists(const Text& name) = 0;
  virtual std::optional<Text> ReadString(const Text& name) = 0;            // REG_SZ / REG_EXPAND_SZ only
  virtual std::optional<std::uint32_t> ReadDword(const Text& name) = 0;    // REG_DWORD only
  virtual bool WriteString(const Text& name, const Text& value) = 0;
  virtual bool WriteDword(const Text& name, std::uint32_t value) = 0;
  virtual bool DeleteValue(const Text& name) = 0;
};

class IRegistry {
 public:
  virtual ~IRegistry() = default;
  // path without a leading backslash; none when the key cannot be opened (or
  // created, with create set) with the access asked for.
  virtual std::unique_ptr<IRegKey> OpenKey(RegRoot root, const Text& path, bool create, bool writable) = 0;
};

}  // namespace quorvel
