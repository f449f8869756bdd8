// A double click on a record opens its received file, and nothing else.
#include <gtest/gtest.h>

#include "core/form/ReceivedFileOpen.h"
#include "platform/sim/SimPlatform.h"

namespace qv {
namespace {

TEST(DBGridEh1DblClick, OpensOnlyAnExistingFile) {
  struct Case {
    const char* what;
    Text file;
    bool opened;
  } cases[] = {
      {"a received file", u"C:\\收件\\张三\\报告.docx", true},
      {"the same path in other letter case", u"c:\\收件\\张三\\报告.DOCX", true},
      {"a file moved or deleted since", u"C:\\收件\\张三\\旧.docx", false},
      {"a received folder", u"C:\\收件\\张三\\资料", false},
      {"a record without a target", u"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim::SimPlatform s;
    s.files.AddFile(u"C:\\收件\\张三\\报告.docx", "x");
    s.files.AddDirectory(u"C:\\收件\\张三\\资料");
    EXPECT_EQ(DBGridEh1DblClick(s, c.file), c.opened);
    EXPECT_EQ(s.shell.Opened(), c.opened ? std::vector<Text>{c.file} : std::vector<Text>{});
  }
}

}  // namespace
}  // namespace qv
