/*
 * Converts text to and from the bytes of one of two ANSI code pages, chosen by a kind that can be
 * switched at run time. ToAnsi and FromAnsi read the kind once under the mutex and then work
 * without it, since the tables are constant. Encoding is all or nothing: one character without a
 * code makes the whole result nullopt. Decoding does not fail; it puts some character in place of
 * what it cannot map.
 */
#include "platform/sim/SimCodePage.h"

#include <array>
#include <utility>

namespace quorvel::sim {
namespace {

// Code page 1252 differs from Latin-1 only in 0x80..0x9F; 0 marks a byte
// without a character, which Windows passes through as the same code point.
constexpr std::array<char16_t, 32> kWestern80 = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The characters of the program's default texts and of the tests, with their
// real GBK codes.
constexpr std::pair<char16_t, std::uint16_t> kChinese[] = {
    {0x5F00, 0xBFAA}, {0x59CB, 0xCABC}, {0x63A5, 0xBDD3}, {0x6536, 0xCAD5}, {0x6587, 0xCEC4}, {0x4EF6, 0xBCFE},
    {0x5B8C, 0xCDEA}, {0x6210, 0xB3C9}, {0x65E5, 0xC8D5}, {0x671F, 0xC6DA}, {0x6635, 0xEAC7}, {0x79F0, 0xB3C6},
    {0x540D, 0xC3FB}, {0x5E74, 0xC4EA}, {0x6708, 0xD4C2}, {0x684C, 0xD7C0}, {0x9762, 0xC3E6}, {0x5F20, 0xD5C5},
    {0x4E09, 0xC8FD}, {0x674E, 0xC0EE}, {0x56DB, 0xCBC4}, {0x4E0A, 0xC9CF}, {0x5348, 0xCEE7}, {0x4E0B, 0xCFC2},
    {0x5BA2, 0xBFCD}, {0x6237, 0xBBA7}, {0x8D44, 0xD7CA}, {0x6599, 0xC1CF}, {0x5931, 0xCAA7}, {0x8D25, 0xB0DC},
    {0x6CA1, 0xC3BB}, {0x5230, 0xB5BD}, {0x8BF7, 0xC7EB}, {0x518D, 0xD4D9}, {0x53D1, 0xB7A2}, {0x4E00, 0xD2BB},
    {0x6B21, 0xB4CE}};

std::optional<std::string> WesternToAnsi(const Text& text) {
  std::string out;
  for (const char16_t c : text) {
    // These two ranges have the same values in Latin-1 and in 1252, so they need no lookup.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
      out.push_back(static_cast<char>(c));
      continue;
    }
    bool found = false;
    for (std::size_t i = 0; i < kWestern80.size(); ++i) {
      if (kWestern80[i] != 0 && kWestern80[i] == c) {
        // The index is the distance from 0x80: U+2122 stands at index 25 and becomes byte 0x99.
        out.push_back(static_cast<char>(0x80 + i));
        found = true;
        break;
      }
    }
    if (!found) return std::nullopt;
  }
  return out;
}

Text WesternFromAnsi(std::string_view bytes) {
  Text out;
  for (const char b : bytes) {
    // Plain char may be signed; without the cast a byte such as 0x80 could turn negative and miss
    // the table range.
    const auto u = static_cast<unsigned char>(b);
    if (u >= 0x80 && u <= 0x9F && kWestern80[u - 0x80] != 0)
      out.push_back(kWestern80[u - 0x80]);
    else
      out.push_back(static_cast<char16_t>(u));
  }
  return out;
}

std::optional<std::string> ChineseToAnsi(const Text& text) {
  std::string out;
  for (const char16_t c : text) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      continue;
    }
    bool found = false;
    for (const auto& [ch, code] : kChinese) {
      if (ch == c) {
        // High byte first: U+5F00 with code 0xBFAA is written as 0xBF, 0xAA, the order in which
        // ChineseFromAnsi joins them again.
        out.push_back(static_cast<char>(code >> 8));
        out.push_back(static_cast<char>(code & 0xFF));
        found = true;
        break;
      }
    }
    if (!found) return std::nullopt;
  }
  return out;
}

Text ChineseFromAnsi(std::string_view bytes) {
  Text out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      out.push_back(lead);
      continue;
    }
    // Stays U+FFFD for a pair that is not in the table and for a lead byte with nothing after it.
    char16_t decoded = 0xFFFD;
    if (i + 1 < bytes.size()) {
      const std::uint16_t code = static_cast<std::uint16_t>((lead << 8) | static_cast<unsigned char>(bytes[i + 1]));
      for (const auto& [ch, known] : kChinese)
        if (known == code) decoded = ch;
      // The second byte is used up even if the pair is unknown, so it is not read again as a
      // character of its own.
      ++i;
    }
    out.push_back(decoded);
  }
  return out;
}

}  // namespace

void SimCodePage::SetKind(Kind kind) {
  std::lock_guard lock(mutex_);
  kind_ = kind;
}

SimCodePage::Kind SimCodePage::CurrentKind() {
  std::lock_guard lock(mutex_);
  return kind_;
}

std::optional<std::string> SimCodePage::ToAnsi(const Text& text) {
  return CurrentKind() == Kind::Western1252 ? WesternToAnsi(text) : ChineseToAnsi(text);
}

Text SimCodePage::FromAnsi(std::string_view bytes) {
  return CurrentKind() == Kind::Western1252 ? WesternFromAnsi(bytes) : ChineseFromAnsi(bytes);
}

}  // namespace quorvel::sim
