// A multi-node RemoteAccess system: the caller's node from USERON.BBS names
// the node's online-message file; without the RA variable the multi-node
// functions go off with a warning that only the sysop sees.
#include <string>

#include "door_fixture.h"

namespace lotrin::e2e {
namespace {

std::string UseronRecord(const std::string& name) {
  std::string rec(214, '\0');
  rec[0] = static_cast<char>(name.size());
  rec.replace(1, name.size(), name);
  return rec;
}

TEST_F(DoorTest, OnlineMessageNameFromTheCallersNode) {
  WriteFile(NodeFile("USERON.BBS"),
            UseronRecord("Sam Sysop") + UseronRecord("John Smith") + UseronRecord("JANE DOE"));
  Start({"2", "60", "20", "/N2"}, {{"OM_DEBUG", "ON"}, {"RA", node.nodeDir}});
  ASSERT_TRUE(AtMenu()) << Dump(door);
  EXPECT_EQ(Quit(), 0);
  const std::string log = ReadFile(DoorFile("DEBUG02.OMD"));
  const std::string name = (node.nodeDir + "node3.ra").substr(0, 45);
  EXPECT_NE(log.find("   Message name = " + name + "\r\n"), std::string::npos) << log;
}

TEST_F(RemoteDoorTest, WithoutTheVariableOnlyTheSysopIsWarned) {
  RemoteOptions opt;
  opt.sysopTty = true;
  ASSERT_NE(StartLine(opt, {"2", "60", "20", "/N2"}), nullptr);
  ASSERT_TRUE(WaitText(remote.sysop, "WARNING!  Environment Variable RA is not set."))
      << Dump(remote.sysop);
  EXPECT_TRUE(WaitText(remote.sysop, "Multi-Node FUNCTIONs have been disabled!"));
  ASSERT_TRUE(AtMenu()) << Dump(door);
  EXPECT_EQ(door->raw.find("WARNING"), std::string::npos) << "nothing of it reaches the caller";
  EXPECT_EQ(Quit(), 0);
}

}  // namespace
}  // namespace lotrin::e2e
