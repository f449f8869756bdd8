/*
 * Puts a stream buffer behind an output stream that writes straight to a Windows standard handle.
 * Characters collect in a 4096-byte buffer; when it fills or the stream is flushed, Flush sends
 * them on, as UTF-16 through WriteConsoleW to a console, as unchanged bytes through WriteFile to
 * anything else.
 */
#include "tools/ConsoleStream.h"

#include <windows.h>

#include <array>
#include <streambuf>

#include "tools/ConsoleText.h"

namespace quorvel {

namespace {

class StandardHandleBuf final : public std::streambuf {
 public:
  explicit StandardHandleBuf(HANDLE handle) : handle_(handle) {
    DWORD mode = 0;
    // GetConsoleMode fails for a file or a pipe, which is how the two kinds of handle are told
    // apart.
    console_ = handle_ && handle_ != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle_, &mode);
    setp(buffer_.data(), buffer_.data() + buffer_.size());
  }

 protected:
  int_type overflow(int_type ch) override {
    if (!Flush()) return traits_type::eof();
    if (!traits_type::eq_int_type(ch, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(ch);
      pbump(1);
    }
    return traits_type::not_eof(ch);
  }
  int sync() override { return Flush() ? 0 : -1; }

 private:
  bool Flush() {
    const std::size_t count = static_cast<std::size_t>(pptr() - pbase());
    // Resetting the put area first means that text whose write fails is dropped, not sent again by
    // the next flush.
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    if (count == 0) return true;
    // A flush may cut a character, say after two of its three bytes; pieces_ holds those back for
    // the next flush.
    if (console_) return WriteText(pieces_.Take(std::string_view(buffer_.data(), count)));
    const char* at = buffer_.data();
    std::size_t left = count;
    while (left > 0) {
      DWORD written = 0;
      if (!::WriteFile(handle_, at, static_cast<DWORD>(left), &written, nullptr) || written == 0) return false;
      at += written;
      left -= written;
    }
    return true;
  }

  bool WriteText(const Text& text) {
    const auto* at = reinterpret_cast<const wchar_t*>(text.data());
    std::size_t left = text.size();
    while (left > 0) {
      DWORD written = 0;
      if (!::WriteConsoleW(handle_, at, static_cast<DWORD>(left), &written, nullptr) || written == 0) return false;
      at += written;
      left -= written;
    }
    return true;
  }

  HANDLE handle_;
  bool console_ = false;
  Utf8Pieces pieces_;
  std::array<char, 4096> buffer_{};
};

}  // namespace

void AttachToStandardHandle(std::ostream& stream, unsigned long standardHandle) {
  // Never freed: the standard streams are flushed after every static object
  // of the program is gone.
  stream.rdbuf(new StandardHandleBuf(::GetStdHandle(standardHandle)));
}

}  // namespace quorvel
