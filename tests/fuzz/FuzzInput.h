#pragma once
// A fuzz input read front to back, so that a seed can be written by hand
// (tests/fuzz/seeds.py writes them): small numbers are one byte each, texts
// are a length byte followed by their units.
//
// A unit is one byte below 0xC0, taken from kUnits, the characters that
// decide things in names and paths; a byte of 0xC0 or more is followed by two
// bytes, any UTF-16 unit in little-endian order (lone surrogates included).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/Types.h"

namespace quorvel::fuzz {

using namespace std::string_view_literals;

inline constexpr std::u16string_view kUnits =
    u"abcxyzABCXYZ0123456789"    // ordinary
    u"\0"                        // ends a text wherever Windows reads it
    u".. \\/:*?\"<>|"            // what names and paths are made of
    u"\t\r\n\x01\x1f\x7f"        // controls
    u"\x00a0\x3000\xfeff"        // blanks a dialog may trim
    u"\x202e\x200f\x2066"        // marks that turn text around
    u"\x00b9\x00b2\x00b3"        // superscript digits: COM¹ is a device
    u"收件张三等会话报价图片"    // CJK
    u"\xff0e\xff3c\xff1a"        // fullwidth dot, backslash, colon
    u"\xd83d\xde00"              // a surrogate pair, split at random
    u"$~-_()[]{}=;,'&%#@!+"
    u"<>日期昵称文件名QQ年月"    // template tokens
    u"\x00c4\x00e4\x0130\x0131\x03a3\x03c3\x212a"sv;  // letters whose case Windows folds

class FuzzReader {
 public:
  FuzzReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool Empty() const { return pos_ >= size_; }
  std::uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  bool Bool() { return (Byte() & 1) != 0; }
  // 0 .. count-1
  std::size_t Pick(std::size_t count) { return count == 0 ? 0 : Byte() % count; }
  std::uint16_t Word() {
    const std::uint16_t low = Byte();
    return static_cast<std::uint16_t>(low | (Byte() << 8));
  }

  char16_t Unit() {
    const std::uint8_t b = Byte();
    if (b < 0xC0) return kUnits[b % kUnits.size()];
    return static_cast<char16_t>(Word());
  }
  // A length byte (at most maxUnits), then that many units.
  Text ShortText(std::size_t maxUnits) {
    const std::size_t length = Byte() % (maxUnits + 1);
    Text text;
    for (std::size_t i = 0; i < length && !Empty(); ++i) text.push_back(Unit());
    return text;
  }
  // Units up to the end.
  Text RestText() {
    Text text;
    while (!Empty()) text.push_back(Unit());
    return text;
  }
  std::string_view RestBytes() {
    const std::string_view rest(reinterpret_cast<const char*>(data_ + pos_), size_ - pos_);
    pos_ = size_;
    return rest;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

}  // namespace quorvel::fuzz
