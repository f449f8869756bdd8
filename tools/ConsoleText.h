#pragma once
// UTF-8 output on its way to a console that takes UTF-16 text: a write may
// end inside a character whose other bytes come with the next write.
#include <string>
#include <string_view>

#include "platform/Types.h"

namespace quorvel {

class Utf8Pieces {
 public:
  // The complete characters among the bytes so far; an unfinished one at the
  // end waits for the rest of its bytes.
  Text Take(std::string_view bytes);
  // Whatever is still waiting, at the end of the output.
  Text Finish();

 private:
  std::string pending_;
};

}  // namespace quorvel
