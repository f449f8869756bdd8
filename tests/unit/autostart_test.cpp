// The Run entry behind "开机自动启动".
#include <gtest/gtest.h>

#include "core/Autostart.h"
#include "platform/WinConst.h"
#include "platform/sim/SimPlatform.h"

namespace qv {
namespace {

using sim::SimPlatform;

std::vector<Text> Texts(SimPlatform& s) {
  std::vector<Text> out;
  for (const auto& b : s.notices.Shown()) {
    EXPECT_EQ(b.caption, u"提示");
    EXPECT_EQ(b.flags, win::MB_OK | win::MB_ICONWARNING);
    out.push_back(b.text);
  }
  return out;
}

const Text kNotice = u"软件自动启动需要写入到注册表,如安全软件有提示,请点允许并信任!";

TEST(ckAutoRunClick, CheckingWritesTheQuotedPathWhenItHasABlank) {
  for (const auto& [exe, data] : std::vector<std::pair<Text, Text>>{
           {u"C:\\Program Files\\Quorvel\\Quorvel.exe", u"\"C:\\Program Files\\Quorvel\\Quorvel.exe\""},
           {u"D:\\Tools\\Quorvel.exe", u"D:\\Tools\\Quorvel.exe"}}) {
    SimPlatform s;
    s.registry.AddKey(RegRoot::LocalMachine, kRunKey);
    s.processes.SetCurrentProcess(100, exe);
    EXPECT_TRUE(ckAutoRunClick(s, 0x10, true));
    const auto v = s.registry.GetValue(RegRoot::LocalMachine, kRunKey, u"OrvaneQuorvel");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->type, win::REG_SZ);
    EXPECT_EQ(v->text, data);
    EXPECT_EQ(Texts(s), (std::vector<Text>{kNotice, u"操作成功!"}));
  }
}

TEST(ckAutoRunClick, UncheckingRemovesTheEntryOrReportsSuccessWithoutOne) {
  SimPlatform s;
  s.registry.SetValue(RegRoot::LocalMachine, kRunKey, u"OrvaneQuorvel", {win::REG_SZ, 0, u"x"});
  EXPECT_TRUE(ckAutoRunClick(s, 0x10, false));
  EXPECT_FALSE(s.registry.GetValue(RegRoot::LocalMachine, kRunKey, u"OrvaneQuorvel"));
  EXPECT_TRUE(ckAutoRunClick(s, 0x10, false));
  EXPECT_EQ(Texts(s), (std::vector<Text>{kNotice, u"操作成功!", kNotice, u"操作成功!"}));
}

TEST(ckAutoRunClick, ARefusedWriteShowsTheFailure) {
  SimPlatform s;
  s.registry.AddKey(RegRoot::LocalMachine, kRunKey);
  s.registry.DenyWrites(RegRoot::LocalMachine, kRunKey);
  EXPECT_FALSE(ckAutoRunClick(s, 0x10, true));
  EXPECT_EQ(Texts(s), (std::vector<Text>{kNotice, u"写入自动启动到注册表失败,请退出安全软件后重试!"}));
  EXPECT_EQ(s.registry.WriteCount(), 0);
}

}  // namespace
}  // namespace qv
