#pragma once
// A Western (1252) or Chinese (936) ANSI code page. The Chinese one knows only
// the characters of the program's own texts and of the tests; any other
// character has no form in it, as a rare character has none in the real one.
#include <mutex>

#include "platform/ICodePage.h"

namespace quorvel::sim {

class SimCodePage : public ICodePage {
 public:
  enum class Kind { Western1252, Chinese936 };
  explicit SimCodePage(Kind kind = Kind::Western1252) : kind_(kind) {}
  void SetKind(Kind kind);

  std::optional<std::string> ToAnsi(const Text& text) override;
  Text FromAnsi(std::string_view bytes) override;

 private:
  Kind CurrentKind();
  std::mutex mutex_;
  Kind kind_;
};

}  // namespace quorvel::sim
