/*
 * Builds the workbook stream in memory and hands it to WrapInCompoundFile. Sheets are rendered
 * first, because their cells hold only indexes into the shared string table, and that table must
 * be complete before it is written ahead of them in the stream. Each sheet's entry in the global
 * part starts with position 0 and is patched when the sheet is appended. Steps therefore depend on
 * their order: render sheets, write globals and strings, then append sheets.
 */
#include "log/export/XlsExport.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

#include "log/export/ByteWriter.h"
#include "log/export/CompoundFile.h"
#include "platform/TextUtil.h"

namespace quorvel {

namespace {

constexpr std::uint16_t kBof = 0x0809, kEof = 0x000A, kContinue = 0x003C;
// Limit on a record's data, not counting the 4 bytes of type and length before it.
constexpr std::size_t kMaxRecordData = 8224;
constexpr std::uint16_t kCellXf = 15;  // the first cell format after the 15 style formats

// Writes type, length and data. Nothing is split here, so data must fit kMaxRecordData; only
// SharedStrings::Write breaks its content over several records.
void Record(std::string& out, std::uint16_t type, std::string_view data) {
  PutU16(out, type);
  PutU16(out, static_cast<std::uint32_t>(data.size()));
  out += data;
}

std::string U16s(std::initializer_list<std::uint32_t> values) {
  std::string data;
  for (auto v : values) PutU16(data, v);
  return data;
}

std::string Bof(std::uint16_t kind) {
  std::string data = U16s({0x0600, kind, 0x0DBB, 0x07CC});
  PutU32(data, 0);
  PutU32(data, 0x06);
  return data;
}

// ShortXLUnicodeString, always in UTF-16.
std::string ShortString(const Text& text) {
  std::string data;
  // The length is a single byte, so longer text is cut at 255; the loop below must stop at the
  // same limit or the count would be wrong.
  PutU8(data, static_cast<std::uint32_t>(std::min<std::size_t>(text.size(), 255)));
  PutU8(data, 1);
  for (std::size_t i = 0; i < text.size() && i < 255; ++i) PutU16(data, text[i]);
  return data;
}

std::string Font() {
  std::string data = U16s({200, 0, 0x7FFF, 400, 0});
  PutU8(data, 0);    // underline
  PutU8(data, 0);    // family
  PutU8(data, 134);  // GB2312 character set: the cells are Chinese
  PutU8(data, 0);
  return data + ShortString(u"宋体");
}

// ExportAsXls writes 15 formats with style set and then one without, which thereby gets index 15,
// the kCellXf that cells and columns refer to.
std::string Xf(bool style) {
  std::string data = U16s({0, 0, style ? 0xFFF5u : 0x0001u});
  PutU8(data, 0x20);  // bottom-aligned, general
  PutU8(data, 0);
  PutU8(data, 0);
  PutU8(data, style ? 0x00 : 0xFC);
  PutU32(data, 0);
  PutU32(data, 0);
  PutU16(data, 0x20C0);  // automatic pattern colours
  return data;
}

// The shared string table as SST plus CONTINUE records. A string that does not
// fit goes on in a CONTINUE record, which starts with the string's option byte.
class SharedStrings {
 public:
  // Returns the text's place in the table, adding it on first use. Duplicates share an entry but
  // still count as references: "a", "b", "a" return 0, 1, 0, with 3 references and 2 strings.
  std::uint32_t Index(const Text& text) {
    ++references_;
    auto [it, added] = index_.try_emplace(text, static_cast<std::uint32_t>(strings_.size()));
    // Keeps first-use order by pointing at the map's own keys, which stay put when the map
    // rehashes. A copy of this object would still point into the original's map, so pass it by
    // reference.
    if (added) strings_.push_back(&it->first);
    return it->second;
  }

  // Appends SST, its CONTINUE records and EXTSST to out, which is the workbook
  // stream so far (the index records stream positions).
  void Write(std::string& out) const {
    // Strings per EXTSST entry, at least 8 and growing so that there are never more than 128
    // entries: 2000 strings give 16 per entry and 125 entries. At 8 bytes each, they fit one
    // record.
    const std::uint32_t bucket =
        std::max<std::uint32_t>(8, static_cast<std::uint32_t>((strings_.size() + 127) / 128));
    std::string extsst = U16s({bucket});

    std::size_t recordStart = out.size();
    PutU16(out, 0x00FC);
    PutU16(out, 0);
    PutU32(out, references_);
    PutU32(out, static_cast<std::uint32_t>(strings_.size()));
    // The 4 is the record's header, which does not count towards the limit.
    auto room = [&] { return kMaxRecordData - (out.size() - recordStart - 4); };
    auto closeRecord = [&] { PatchU16(out, recordStart + 2, static_cast<std::uint32_t>(out.size() - recordStart - 4)); };
    auto nextRecord = [&] {
      // Must run before recordStart moves, or the length would be patched into the new record.
      closeRecord();
      recordStart = out.size();
      PutU16(out, kContinue);
      PutU16(out, 0);
    };

    for (std::size_t n = 0; n < strings_.size(); ++n) {
      const Text& s = *strings_[n];
      const std::size_t cch = std::min<std::size_t>(s.size(), 32767);
      if (room() < 3 + 2) nextRecord();  // keep a string's header and first character together
      // Comes after the possible nextRecord above, so that the entry holds the string's real
      // start, both in the stream and within its record.
      if (n % bucket == 0) {
        PutU32(extsst, static_cast<std::uint32_t>(out.size()));
        PutU16(extsst, static_cast<std::uint32_t>(out.size() - recordStart));
        PutU16(extsst, 0);
      }
      PutU16(out, static_cast<std::uint32_t>(cch));
      PutU8(out, 1);
      for (std::size_t i = 0; i < cch; ++i) {
        // A 16-bit unit is never split. In the first record, after 8 bytes of counts, a long first
        // string fits 4106 characters; the one byte left over stays unused.
        if (room() < 2) {
          nextRecord();
          PutU8(out, 1);
        }
        PutU16(out, s[i]);
      }
    }
    // nextRecord closes only the record before it, so the last one gets its length here.
    closeRecord();
    Record(out, 0x00FF, extsst);
  }

 private:
  std::unordered_map<Text, std::uint32_t> index_;
  std::vector<const Text*> strings_;
  std::uint32_t references_ = 0;
};

// Renders the title row and count data rows from rows[first], adding their texts to strings. The
// result holds no stream positions, so it can be built before its place is known.
std::string Sheet(const std::vector<GridCells>& rows, std::size_t first, std::size_t count, bool selected,
                  SharedStrings& strings) {
  std::string out;
  Record(out, kBof, Bof(0x0010));
  for (std::uint16_t col = 0; col < kGridColumnCount; ++col) {
    // Width in 1/256 of a character, about 7 pixels each.
    std::string colinfo = U16s({col, col, static_cast<std::uint32_t>(kGridColumnWidths[col] * 256 / 7), kCellXf, 0, 0});
    Record(out, 0x007D, colinfo);
  }
  std::string dims;
  PutU32(dims, 0);
  // The end row is exclusive: the title is row 0 and the last data row is row count.
  PutU32(dims, static_cast<std::uint32_t>(count + 1));
  dims += U16s({0, kGridColumnCount, 0});
  Record(out, 0x0200, dims);

  auto cell = [&](std::uint32_t row, std::uint32_t col, const Text& text) {
    // Row numbers are written in 16 bits; the limit checked in ExportAsXls keeps the last one at
    // 65535 or below.
    std::string data = U16s({row, col, kCellXf});
    PutU32(data, strings.Index(text));
    Record(out, 0x00FD, data);
  };
  for (std::uint32_t col = 0; col < kGridColumnCount; ++col) cell(0, col, kGridTitles[col]);
  for (std::size_t r = 0; r < count; ++r) {
    const GridCells& cells = rows[first + r];
    for (std::uint32_t col = 0; col < kGridColumnCount; ++col) cell(static_cast<std::uint32_t>(r + 1), col, cells[col]);
  }
  std::string window2 = U16s({selected ? 0x06B6u : 0x00B6u, 0, 0, 0x40, 0, 0, 0});
  PutU32(window2, 0);
  Record(out, 0x023E, window2);
  Record(out, kEof, {});
  return out;
}

}  // namespace

std::string ExportAsXls(const std::vector<GridCells>& rows, std::size_t rowsPerSheet) {
  // Zero would divide by zero below, and more than the limit would overrun a sheet.
  if (rowsPerSheet == 0 || rowsPerSheet > kXlsRowsPerSheet) throw std::invalid_argument("rows per sheet");
  // Rounds up, so 65536 rows at the default limit make two sheets. An empty table still gets one
  // sheet with its titles.
  const std::size_t sheetCount = std::max<std::size_t>(1, (rows.size() + rowsPerSheet - 1) / rowsPerSheet);

  SharedStrings strings;
  std::vector<std::string> sheets;
  for (std::size_t s = 0; s < sheetCount; ++s) {
    const std::size_t first = s * rowsPerSheet;
    // The last sheet takes what remains. The inner min keeps the unsigned subtraction from
    // wrapping.
    sheets.push_back(Sheet(rows, first, std::min(rowsPerSheet, rows.size() - std::min(first, rows.size())), s == 0, strings));
  }

  std::string book;
  Record(book, kBof, Bof(0x0005));
  Record(book, 0x00E1, U16s({0x04B0}));  // INTERFACEHDR
  Record(book, 0x00C1, U16s({0}));       // MMS
  Record(book, 0x00E2, {});              // INTERFACEEND
  // Length of the name appended below; the two must change together.
  std::string access = U16s({7});
  PutU8(access, 0);
  access += "Quorvel";
  access.resize(112, ' ');
  Record(book, 0x005C, access);          // WRITEACCESS
  Record(book, 0x0042, U16s({0x04B0}));  // CODEPAGE: UTF-16
  Record(book, 0x0161, U16s({0}));       // DSF
  std::string tabs;
  for (std::size_t s = 0; s < sheetCount; ++s) PutU16(tabs, static_cast<std::uint32_t>(s + 1));
  Record(book, 0x013D, tabs);            // TABID
  Record(book, 0x009C, U16s({0x000E}));  // FNGROUPCOUNT
  for (std::uint16_t type : {0x0019, 0x0012, 0x0063, 0x0013, 0x01AF, 0x01BC, 0x0040, 0x008D}) {
    Record(book, type, U16s({0}));  // no protection, no backup, objects shown
  }
  Record(book, 0x003D, U16s({0x01E0, 0x005A, 0x3FCF, 0x2A4E, 0x0038, 0, 0, 1, 0x0258}));  // WINDOW1
  Record(book, 0x0022, U16s({0}));  // DATEMODE 1900
  Record(book, 0x000E, U16s({1}));  // PRECISION
  Record(book, 0x01B7, U16s({0}));  // REFRESHALL
  Record(book, 0x00DA, U16s({0}));  // BOOKBOOL
  for (int i = 0; i < 5; ++i) Record(book, 0x0031, Font());
  for (int i = 0; i < 15; ++i) Record(book, 0x00E0, Xf(true));
  Record(book, 0x00E0, Xf(false));
  std::string style = U16s({0x8000});
  PutU8(style, 0);
  PutU8(style, 0xFF);
  Record(book, 0x0293, style);      // STYLE: Normal
  Record(book, 0x0160, U16s({1}));  // USESELFS

  std::vector<std::size_t> sheetPositionAt;
  for (std::size_t s = 0; s < sheetCount; ++s) {
    // Skips the header of the record about to be written, to reach the position field that opens
    // its data.
    sheetPositionAt.push_back(book.size() + 4);
    std::string bound;
    PutU32(bound, 0);  // patched below
    PutU8(bound, 0);   // visible
    PutU8(bound, 0);   // worksheet
    Record(book, 0x0085, bound + ShortString(u"Sheet" + IntToText(static_cast<std::int64_t>(s + 1))));
  }
  Record(book, 0x008C, U16s({1, 86}));  // COUNTRY
  strings.Write(book);
  Record(book, kEof, {});

  for (std::size_t s = 0; s < sheetCount; ++s) {
    // Read before appending, while the stream's size is still the offset at which this sheet
    // begins.
    PatchU32(book, sheetPositionAt[s], static_cast<std::uint32_t>(book.size()));
    book += sheets[s];
  }
  return WrapInCompoundFile(u"Workbook", std::move(book));
}

}  // namespace quorvel
