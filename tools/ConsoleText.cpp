#include "tools/ConsoleText.h"

#include "platform/TextUtil.h"

namespace quorvel {

namespace {

// Bytes of the character a lead byte starts; 1 for anything that is not a lead.
std::size_t SequenceLength(unsigned char lead) {
  if (lead >= 0xF0 && lead <= 0xF7) return 4;
  if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
  if (lead >= 0xC0) return 2;
  return 1;
}

}  // namespace

Text Utf8Pieces::Take(std::string_view bytes) {
  pending_.append(bytes);
  std::size_t cut = pending_.size();
  // Only the last three bytes can belong to an unfinished character.
  for (std::size_t back = 1; back <= 3 && back <= pending_.size(); ++back) {
    const auto byte = static_cast<unsigned char>(pending_[pending_.size() - back]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    if (SequenceLength(byte) > back) cut = pending_.size() - back;
    break;
  }
  Text text = Utf8ToText(std::string_view(pending_).substr(0, cut));
  pending_.erase(0, cut);
  return text;
}

Text Utf8Pieces::Finish() {
  Text text = Utf8ToText(pending_);
  pending_.clear();
  return text;
}

}  // namespace quorvel
