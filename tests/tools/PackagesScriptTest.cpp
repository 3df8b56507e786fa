// The package script run against stand-in apt tools: when another apt holds the locks it
// waits for them instead of failing at once.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "tests/support/TempDir.h"

namespace {

void WriteTool(const TempDir& dir, const std::string& name, const std::string& body) {
    chmod(dir.Write("bin/" + name, "#!/bin/sh\n" + body).c_str(), 0755);
}

TEST(PackagesScriptTest, WaitsForTheLocksOfAnotherApt) {
    TempDir dir("orvo-packages");
    mkdir(dir.File("bin").c_str(), 0755);
    const std::string log = dir.File("apt.log");
    WriteTool(dir, "dpkg-query", "exit 1\n");  // nothing is installed
    WriteTool(dir, "sudo", "exec \"$@\"\n");
    // The list update finds its lock held the first time, as it does while another apt runs.
    WriteTool(dir, "apt-get",
              "echo \"$*\" >> " + log + "\n"
              "case \"$*\" in *update*) [ -e " + dir.File("held-once") + " ] && exit 0\n"
              "  touch " + dir.File("held-once") + "\n"
              "  echo 'E: Could not get lock /var/lib/apt/lists/lock.' >&2; exit 100;; esac\n");

    const std::string script = std::string(ORVO_MEDIA_DIR) + "/../scripts/packages.sh";
    const std::string command = "PATH=" + dir.File("bin") + ":/usr/bin:/bin bash " + script + " > " +
                                dir.File("out.txt") + " 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << dir.Read("out.txt");

    const std::string wait = "-o DPkg::Lock::Timeout=600";
    const std::string calls = dir.Read("apt.log");
    EXPECT_EQ(calls.find(wait + " update\n" + wait + " update\n" + wait + " install -y --no-install-recommends"), 0u)
        << calls;
}

}  // namespace
