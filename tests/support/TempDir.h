// TempDir.h - a scratch folder made for one test and removed with everything in it.
#pragma once

#include <string>

class TempDir {
public:
    explicit TempDir(const char* prefix = "orvo-test");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return mPath; }
    // Path of a file inside the folder.
    std::string File(const std::string& name) const { return mPath + "/" + name; }
    // Writes a whole file inside the folder and returns its path.
    std::string Write(const std::string& name, const std::string& bytes) const;

    // Every byte of a file inside the folder; empty when it cannot be read.
    std::string Read(const std::string& name) const;

private:
    std::string mPath;
    int mOwner;  // the process that made the folder; a forked child that exits leaves it
};

// Every byte of a file; empty when it cannot be read.
std::string ReadWholeFile(const std::string& path);

// The first file of that name anywhere below the folder; empty while there is none.
std::string FindFileBelow(const std::string& folder, const std::string& name);

// Every regular file directly in the folder, concatenated; empty when there is none.
std::string ReadAllFilesIn(const std::string& folder);
