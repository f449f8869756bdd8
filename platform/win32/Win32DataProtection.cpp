/*
 * Wraps and unwraps a secret with the current user's data protection, and draws random bytes from
 * the system. Wrapping and unwrapping share one path: the entry points are looked up once, the
 * input is lent to the system as a blob, and the system's buffer is turned into a string. A
 * missing entry point or a refused call gives nullopt.
 */
#include "platform/win32/Win32DataProtection.h"

#include "platform/win32/WinApi.h"

#include <dpapi.h>
#include <ntsecapi.h>

namespace quorvel::win32 {

namespace {

using ProtectFn = decltype(&::CryptProtectData);
using UnprotectFn = decltype(&::CryptUnprotectData);

struct Crypt32 {
  ProtectFn protect = nullptr;
  UnprotectFn unprotect = nullptr;
};

// crypt32.dll is not one of the system's known libraries: from the system
// folder only, never from the program's folder or the current one.
const Crypt32& Crypt32Entries() {
  // Filled on first use; the language makes that safe between threads. The module stays loaded, so
  // the pointers remain valid. A failed load is kept too, with no later retry.
  static const Crypt32 entries = [] {
    Crypt32 c;
    HMODULE module = ::LoadLibraryExW(L"crypt32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!module) return c;
    c.protect = reinterpret_cast<ProtectFn>(reinterpret_cast<void*>(::GetProcAddress(module, "CryptProtectData")));
    c.unprotect =
        reinterpret_cast<UnprotectFn>(reinterpret_cast<void*>(::GetProcAddress(module, "CryptUnprotectData")));
    return c;
  }();
  return entries;
}

// Borrows the bytes without copying them, so they must outlive the call that reads the blob.
DATA_BLOB Blob(std::string_view bytes) {
  return DATA_BLOB{static_cast<DWORD>(bytes.size()), reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data()))};
}

// The system's output, copied and freed.
std::string Take(DATA_BLOB& out) {
  // Copied before the wipe, which is there because freeing alone would leave an unwrapped secret
  // in the heap.
  std::string bytes(reinterpret_cast<const char*>(out.pbData), out.cbData);
  ::SecureZeroMemory(out.pbData, out.cbData);
  ::LocalFree(out.pbData);
  return bytes;
}

}  // namespace

std::optional<std::string> Win32DataProtection::Protect(std::string_view secret) {
  const auto protect = Crypt32Entries().protect;
  if (!protect) return std::nullopt;
  DATA_BLOB in = Blob(secret);
  DATA_BLOB out{};
  if (!protect(&in, L"Quorvel receive log key", nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
    return std::nullopt;
  return Take(out);
}

std::optional<std::string> Win32DataProtection::Unprotect(std::string_view wrapped) {
  const auto unprotect = Crypt32Entries().unprotect;
  if (!unprotect || wrapped.empty()) return std::nullopt;
  DATA_BLOB in = Blob(wrapped);
  DATA_BLOB out{};
  if (!unprotect(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) return std::nullopt;
  return Take(out);
}

std::optional<std::string> Win32DataProtection::RandomBytes(std::size_t count) {
  std::string bytes(count, '\0');
  if (count > 0 && !::RtlGenRandom(bytes.data(), static_cast<ULONG>(count))) return std::nullopt;
  return bytes;
}

}  // namespace quorvel::win32
