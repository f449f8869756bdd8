/*
 * Builds binary data in a string, low byte first: PutU16 of 0x1234 appends 34 12. A field unknown
 * at first can be put as a placeholder and patched later.
 */
#pragma once
// Little-endian integers appended to a byte string, and patched in place.
#include <cstdint>
#include <string>

namespace quorvel {

inline void PutU8(std::string& out, std::uint32_t v) { out.push_back(static_cast<char>(v & 0xFF)); }
inline void PutU16(std::string& out, std::uint32_t v) {
  PutU8(out, v);
  PutU8(out, v >> 8);
}
inline void PutU32(std::string& out, std::uint32_t v) {
  PutU16(out, v);
  PutU16(out, v >> 16);
}
// Bytes at and at + 1 must already exist; nothing is appended.
inline void PatchU16(std::string& out, std::size_t at, std::uint32_t v) {
  out[at] = static_cast<char>(v & 0xFF);
  out[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
inline void PatchU32(std::string& out, std::size_t at, std::uint32_t v) {
  PatchU16(out, at, v);
  PatchU16(out, at + 2, v >> 16);
}

}  // namespace quorvel
