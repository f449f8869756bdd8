#pragma once
// A file of the source tree compiled into a test (cmake/QuorvelEmbedFiles.cmake).
#include <string>
#include <vector>

namespace quorvel::test {

struct EmbeddedFile {
  std::string path;   // relative to the embedded folder, '/' between the parts
  std::string bytes;  // as the file holds them
};

}  // namespace quorvel::test
