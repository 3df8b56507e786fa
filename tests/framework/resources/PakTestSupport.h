// PakTestSupport.h - archives for the resource tests, built in a scratch folder that
// becomes the working directory (archives are added by plain relative names).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "framework/resources/PakInterface.h"
#include "tests/support/TempDir.h"
#include "tests/support/WorkingFolder.h"
#include "tools/pakwriter/PakWriter.h"

namespace PakTest {

inline std::string Archive(const std::vector<Orvo::PakWriterEntry>& entries) {
    std::string bytes, error;
    EXPECT_TRUE(Orvo::BuildPakArchive(entries, bytes, error)) << error;
    return bytes;
}

// Scrambles plain bytes the way the archive stores them.
inline std::string Scramble(const std::string& plain) {
    std::string out(plain);
    for (char& c : out) c = char(uint8_t(c) ^ Orvo::PAK_SCRAMBLE_KEY);
    return out;
}

// A scratch folder that is the working directory for the test's life.
class ScratchCwd {
public:
    ScratchCwd() : mDir("orvo-pak"), mHere(mDir.Path()) {}
    const TempDir& Dir() const { return mDir; }
    std::string Write(const std::string& name, const std::string& bytes) const { return mDir.Write(name, bytes); }

private:
    TempDir mDir;
    testsupport::WorkingFolder mHere;
};

// The process's published interface; one is made (and so published) when none exists.
inline Orvo::PakInterface* SharedPak() {
    static Orvo::PakInterface* made = nullptr;
    if (Orvo::GetSharedPakInterface() == nullptr) made = new Orvo::PakInterface();
    auto* shared = dynamic_cast<Orvo::PakInterface*>(Orvo::GetSharedPakInterface());
    EXPECT_NE(shared, nullptr);
    (void)made;
    return shared;
}

inline std::string ReadAll(Orvo::PakInterfaceBase& pak, Orvo::PakFileHandle* file) {
    std::string out;
    char chunk[64];
    int got;
    while ((got = pak.FRead(chunk, 1, sizeof(chunk), file)) > 0) out.append(chunk, size_t(got));
    return out;
}

}  // namespace PakTest
