// Libraries by name resolve only to registered pseudo-modules.
#include <gtest/gtest.h>

#include "platform/Library.h"
#include "platform/Threads.h"

using namespace win32;

namespace {
int FakeAnswer() { return 42; }
}  // namespace

TEST(LibraryTest, AbsentModulesDoNotLoad) {
    for (const char* name : {"bass.dll", "fmod.dll", "j2k-codec.dll", "d3d8.dll", "IMAGEHLP.DLL"}) {
        SetLastError(0);
        EXPECT_EQ(LoadLibraryA(name), nullptr) << name;
        EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND)) << name;
    }
}

TEST(LibraryTest, FakeModuleLoadsByAnySpellingAndExportsItsFunctions) {
    RegisterModule("j2k-codec.dll", {{"J2K_Answer", ToFarProc(&FakeAnswer)}});
    const char* spellings[] = {"j2k-codec.dll", "J2K-CODEC.DLL", "j2k-codec", "C:\\libs\\J2k-Codec.dll"};
    for (const char* name : spellings) {
        HMODULE module = LoadLibraryA(name);
        ASSERT_NE(module, nullptr) << name;
        auto answer = reinterpret_cast<int (*)()>(GetProcAddress(module, "J2K_Answer"));
        ASSERT_NE(answer, nullptr) << name;
        EXPECT_EQ(answer(), 42);
        EXPECT_EQ(GetProcAddress(module, "j2k_answer"), nullptr) << "export names keep their case";
        EXPECT_EQ(GetLastError(), DWORD(ERROR_PROC_NOT_FOUND));
        EXPECT_EQ(ModuleNameOf(module), "j2k-codec.dll");
        EXPECT_TRUE(FreeLibrary(module));
    }

    HMODULE module = LoadLibraryA("j2k-codec.dll");
    EXPECT_EQ(GetModuleHandleA("J2K-CODEC.DLL"), module);
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_EQ(GetModuleHandleA("j2k-codec.dll"), nullptr) << "no longer loaded";
    EXPECT_FALSE(FreeLibrary(module)) << "freed more often than loaded";

    module = LoadLibraryA("j2k-codec.dll");
    EXPECT_TRUE(UnregisterModule("J2K-Codec.dll"));
    EXPECT_EQ(GetProcAddress(module, "J2K_Answer"), nullptr) << "handle of a removed module";
    EXPECT_EQ(LoadLibraryA("j2k-codec.dll"), nullptr);
    EXPECT_FALSE(UnregisterModule("j2k-codec.dll"));
    EXPECT_NE(GetModuleHandleA(nullptr), nullptr);
}
