// What the installed wrapper has to say goes where the sysop reads it: the
// node's sysop log, else the system log (a stand-in `logger` first on PATH
// records what it is given), and to the caller only a short line when the
// door cannot start.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "installed.h"

namespace lotrin::install {
namespace {

using namespace lotrin::e2e;

constexpr const char* kNotice = "the door cannot start just now; the sysop has been told.";

class SysopLines : public InstalledTest {
 protected:
  void SetUp() override {
    InstalledTest::SetUp();
    const std::string bin = node.root + "/bin";
    ASSERT_EQ(::mkdir(bin.c_str(), 0755), 0);
    WriteFile(bin + "/logger", "#!/bin/sh\nprintf '%s\\n' \"$*\" >>\"$FAKE_SYSLOG\"\n");
    ASSERT_EQ(::chmod((bin + "/logger").c_str(), 0755), 0);
    const char* path = std::getenv("PATH");
    env = {{"PATH", bin + ":" + (path ? path : "/usr/bin:/bin")},
           {"FAKE_SYSLOG", node.root + "/syslog"}};
  }
  std::string Syslog() const {
    return Exists(node.root + "/syslog") ? ReadFile(node.root + "/syslog") : std::string();
  }
  std::string Log() const {
    const std::string p = in.doorDir + "/LT_01.SYSOP";
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? ReadFile(p) : std::string();
  }
  // The node's sysop log cannot be written: a directory stands in its place.
  void LogUnwritable() { ASSERT_EQ(::mkdir((in.doorDir + "/LT_01.SYSOP").c_str(), 0755), 0); }
  Result Run(std::vector<std::string> args) {
    args.insert(args.begin(), in.wrapper);
    return RunProgram(args, BaseEnv(node.root, env), node.root);
  }

  EnvList env;
};

// A log that cannot be written is no reason to turn the caller away: the
// game is played, and the sysop finds the complaint and the call in the
// system log, not on the caller's screen.
TEST_F(SysopLines, AnUnwritableSysopLogIsToldToTheSystemLog) {
  ASSERT_NO_FATAL_FAILURE(LogUnwritable());
  Dorinfo d;
  d.port = "COM1";
  WriteFile(node.nodeDir + "DORINFO1.DEF", DorinfoText(d));
  door = StartDoor(node, {node.nodeDir, "1"}, {}, env, in.wrapper);
  ASSERT_NE(door, nullptr);
  door->cp437 = true;
  door->bbsTerminal = true;
  ASSERT_TRUE(AtMenu(door, InstalledWait())) << Dump(door);
  EXPECT_EQ(Quit(door), 0) << Dump(door);
  const std::string sys = Syslog();
  EXPECT_NE(sys.find("-t lotrin-door"), std::string::npos) << sys;
  EXPECT_NE(sys.find("node 1: cannot write the sysop log " + in.doorDir + "/LT_01.SYSOP"),
            std::string::npos)
      << sys;
  EXPECT_NE(sys.find("node 1, DORINFO1.DEF, line stdio"), std::string::npos) << sys;
  EXPECT_EQ(door->raw.find("lotrin-door"), std::string::npos) << "nothing of it for the caller";
}

// A link in the sysop log's place (the door's directory is its group's to
// write) may name another user's file: neither the wrapper's lines nor the
// door's standard error are written through it. The game is played, and
// the system log names the link, as it does any log that cannot be written.
TEST_F(SysopLines, ALinkInTheSysopLogsPlaceIsNeverWrittenThrough) {
  struct Case {
    const char* name;
    std::string link;                  // where the link is
    std::vector<std::string> options;  // before the node directory
  };
  const Case cases[] = {
      {"the node's sysop log", in.doorDir + "/LT_01.SYSOP", {}},
      {"a log named with -l", node.nodeDir + "door.log", {"-l", "door.log"}},
  };
  const std::string notes = node.root + "/notes";
  Dorinfo d;
  d.port = "COM1";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ::unlink((node.root + "/syslog").c_str());
    WriteFile(node.nodeDir + "DORINFO1.DEF", DorinfoText(d));
    WriteFile(notes, "my notes\n");
    ASSERT_EQ(::symlink(notes.c_str(), c.link.c_str()), 0);
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {node.nodeDir.substr(0, node.nodeDir.size() - 1), "1"});
    door = StartDoor(node, args, {}, env, in.wrapper);
    ASSERT_NE(door, nullptr);
    door->cp437 = true;
    door->bbsTerminal = true;
    ASSERT_TRUE(AtMenu(door, InstalledWait())) << Dump(door);
    EXPECT_EQ(Quit(door), 0) << Dump(door);
    CloseDoor(door);
    door = nullptr;
    EXPECT_EQ(ReadFile(notes), "my notes\n") << "written through the link";
    struct stat st {};
    ASSERT_EQ(::lstat(c.link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays";
    const std::string sys = Syslog();
    EXPECT_NE(sys.find("node 1: cannot write the sysop log " + c.link + " (a symbolic link)"),
              std::string::npos)
        << sys;
    EXPECT_NE(sys.find("node 1, DORINFO1.DEF, line stdio"), std::string::npos) << sys;
    ASSERT_EQ(::unlink(c.link.c_str()), 0);
  }
}

// A door that cannot start: the reason goes to the sysop log, or to the
// system log when the log cannot be written (or is not known yet); the
// caller gets the short notice.
TEST_F(SysopLines, WhyTheDoorCannotStartReachesTheSysop) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool logWritable;
    int status;
    const char* reason;
  };
  const std::string missing = node.root + "/no-such-node";
  const Case cases[] = {
      {"no drop file, in the sysop log", {node.nodeDir, "1"}, true, 4, "no drop file"},
      {"no node directory, in the sysop log", {missing, "1"}, true, 6, "cannot enter"},
      {"no drop file, the log unwritable", {node.nodeDir, "1"}, false, 4, "node 1: no drop file"},
      {"no node directory, the log unwritable", {missing, "1"}, false, 6, "node 1: cannot enter"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ::unlink((node.root + "/syslog").c_str());
    ::unlink((in.doorDir + "/LT_01.SYSOP").c_str());
    ::rmdir((in.doorDir + "/LT_01.SYSOP").c_str());
    if (!c.logWritable) {
      ASSERT_NO_FATAL_FAILURE(LogUnwritable());
    }
    Result r = Run(c.args);
    EXPECT_EQ(r.status, c.status) << r.output;
    EXPECT_EQ(r.output, std::string("lotrin-door: ") + kNotice + "\n") << "the caller's part";
    // As root the node directory is entered before root is known to stay,
    // and root writes no log before that.
    const bool inLog = c.logWritable && !(::geteuid() == 0 && c.status == 6);
    const std::string told = inLog ? Log() : Syslog();
    EXPECT_NE(told.find(c.reason), std::string::npos) << told;
    if (inLog) {
      EXPECT_EQ(Syslog(), "") << "the sysop log took it";
    }
  }
}

// A command line the wrapper cannot use: the usage for whoever typed it and
// a line in the system log (there is no node to name a log by); --help is
// no mistake and shows the usage alone.
TEST_F(SysopLines, CommandLines) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* output;  // how the output begins
    const char* syslog;  // "" when nothing is logged
  };
  const Case cases[] = {
      {"--help", {"--help"}, "usage: lotrin-door ", ""},
      {"-h", {"-h"}, "usage: lotrin-door ", ""},
      {"an option the wrapper does not have",
       {"-x", node.nodeDir, "1"},
       "lotrin-door: no option -x\nusage: lotrin-door ",
       "bad command line: no option -x"},
      {"an option without its value",
       {"-t"},
       "lotrin-door: -t needs a value\nusage: ",
       "bad command line: -t needs a value"},
      {"a node of three characters",
       {node.nodeDir, "123"},
       "lotrin-door: the node must be one or two letters or digits, not '123'\nusage: ",
       "bad command line: the node must be"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ::unlink((node.root + "/syslog").c_str());
    Result r = Run(c.args);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output.rfind(c.output, 0), 0u) << r.output;
    EXPECT_EQ(r.output.find("llegal option"), std::string::npos) << r.output;
    if (*c.syslog == '\0') {
      EXPECT_EQ(Syslog(), "");
    } else {
      EXPECT_NE(Syslog().find(c.syslog), std::string::npos) << Syslog();
    }
  }
}

// Root's refusals are said before anything is written, so not in a log
// beside the door that root would then own: in the system log.
TEST_F(SysopLines, RootsRefusalGoesToTheSystemLog) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  ASSERT_EQ(::chmod(node.nodeDir.c_str(), 0777), 0);
  WriteFile(node.nodeDir + "DORINFO1.DEF", DorinfoText({}));
  Result r = Run({node.nodeDir, "1"});
  EXPECT_EQ(r.status, 6) << r.output;
  EXPECT_NE(Syslog().find("node 1: refusing to run as root in"), std::string::npos) << Syslog();
  EXPECT_FALSE(Exists(in.doorDir + "/LT_01.SYSOP"));
  EXPECT_EQ(r.output, std::string("lotrin-door: ") + kNotice + "\n");
}

}  // namespace
}  // namespace lotrin::install
