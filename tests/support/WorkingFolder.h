// WorkingFolder.h - makes a folder the process's working folder for a scope and returns
// to the one before, so a later test (or a program it starts, which inherits the folder)
// never runs in a folder that was deleted.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace testsupport {

class WorkingFolder {
public:
    explicit WorkingFolder(const std::string& folder) {
        char buffer[4096];
        if (getcwd(buffer, sizeof(buffer)) != nullptr) mPrevious = buffer;
        mChanged = chdir(folder.c_str()) == 0;
        EXPECT_TRUE(mChanged) << folder;
    }
    ~WorkingFolder() {
        if (mChanged && chdir(mPrevious.c_str()) != 0) ADD_FAILURE() << "cannot return to " << mPrevious;
    }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

private:
    std::string mPrevious;
    bool mChanged = false;
};

}  // namespace testsupport
