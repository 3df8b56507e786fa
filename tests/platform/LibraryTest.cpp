// Libraries by name resolve only to registered pseudo-modules.
#include <gtest/gtest.h>

#include "platform/Library.h"
#include "platform/Threads.h"

using namespace win32;

namespace {
int FakeAnswer() { return 42; }
}  // namespace

TEST(LibraryTest, AbsentModulesDoNotLoad) {
    for (const char* name : {"bass.dll", "fmod.dll", "d3d8.dll", "IMAGEHLP.DLL"}) {
        SetLastError(0);
        EXPECT_EQ(LoadLibraryA(name), nullptr) << name;
        EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND)) << name;
    }
}

// The JPEG-2000 codec is built in, under the decorated names of its exports.
TEST(LibraryTest, TheJpeg2000CodecIsBuiltIn) {
    HMODULE module = LoadLibraryA("J2K-CODEC.DLL");
    ASSERT_NE(module, nullptr);
    for (const char* name : {"_J2K_getVersion@0", "_J2K_OpenCustom@8", "_J2K_OpenFile@4", "_J2K_Close@4",
                             "_J2K_GetInfo@16", "_J2K_GetResolutionDimensions@16", "_J2K_Decode@20",
                             "_J2K_getLastError@0", "_J2K_getErrorStr@4"}) {
        EXPECT_NE(GetProcAddress(module, name), nullptr) << name;
    }
    auto version = reinterpret_cast<int (*)()>(GetProcAddress(module, "_J2K_getVersion@0"));
    ASSERT_NE(version, nullptr);
    EXPECT_GE(version(), 0x120000);
    EXPECT_TRUE(FreeLibrary(module));
}

TEST(LibraryTest, FakeModuleLoadsByAnySpellingAndExportsItsFunctions) {
    RegisterModule("sample-codec.dll", {{"J2K_Answer", ToFarProc(&FakeAnswer)}});
    const char* spellings[] = {"sample-codec.dll", "SAMPLE-CODEC.DLL", "sample-codec", "C:\\libs\\Sample-Codec.dll"};
    for (const char* name : spellings) {
        HMODULE module = LoadLibraryA(name);
        ASSERT_NE(module, nullptr) << name;
        auto answer = reinterpret_cast<int (*)()>(GetProcAddress(module, "J2K_Answer"));
        ASSERT_NE(answer, nullptr) << name;
        EXPECT_EQ(answer(), 42);
        EXPECT_EQ(GetProcAddress(module, "j2k_answer"), nullptr) << "export names keep their case";
        EXPECT_EQ(GetLastError(), DWORD(ERROR_PROC_NOT_FOUND));
        EXPECT_EQ(ModuleNameOf(module), "sample-codec.dll");
        EXPECT_TRUE(FreeLibrary(module));
    }

    HMODULE module = LoadLibraryA("sample-codec.dll");
    EXPECT_EQ(GetModuleHandleA("SAMPLE-CODEC.DLL"), module);
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_EQ(GetModuleHandleA("sample-codec.dll"), nullptr) << "no longer loaded";
    EXPECT_FALSE(FreeLibrary(module)) << "freed more often than loaded";

    module = LoadLibraryA("sample-codec.dll");
    EXPECT_TRUE(UnregisterModule("Sample-Codec.dll"));
    EXPECT_EQ(GetProcAddress(module, "J2K_Answer"), nullptr) << "handle of a removed module";
    EXPECT_EQ(LoadLibraryA("sample-codec.dll"), nullptr);
    EXPECT_FALSE(UnregisterModule("sample-codec.dll"));
    EXPECT_NE(GetModuleHandleA(nullptr), nullptr);
}
