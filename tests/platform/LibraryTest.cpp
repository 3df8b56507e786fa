// Libraries by name resolve only to registered pseudo-modules.
#include <gtest/gtest.h>

#include <vector>

#include "platform/Library.h"
#include "platform/Threads.h"
#include "tests/support/FreshProcess.h"

using namespace win32;

namespace {
// Export for the registered test modules; getting 42 back proves a looked-up address reaches this
// function.
int FakeAnswer() { return 42; }
}  // namespace

TEST(LibraryTest, AbsentModulesDoNotLoad) {
    for (const char* name : {"d3d8.dll", "IMAGEHLP.DLL"}) {
        // Clearing the error first makes sure ERROR_MOD_NOT_FOUND comes from this LoadLibraryA
        // call.
        SetLastError(0);
        EXPECT_EQ(LoadLibraryA(name), nullptr) << name;
        EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND)) << name;
    }
}

// Our JPEG-2000 codec and audio libraries are built into the loader, under the names of
// their exports (decorated where the library's are): no application registers them.
TEST(LibraryTest, TheCodecAndAudioLibrariesAreBuiltIn) {
    struct Case {
        const char* loadAs;
        const char* name;
        std::vector<const char*> exports;
    } cases[] = {
        {"J2K-CODEC.DLL", "j2k-codec.dll",
         {"_J2K_getVersion@0", "_J2K_OpenCustom@8", "_J2K_OpenFile@4", "_J2K_Close@4", "_J2K_GetInfo@16",
          "_J2K_GetResolutionDimensions@16", "_J2K_Decode@20", "_J2K_getLastError@0", "_J2K_getErrorStr@4"}},
        {".\\bass.dll", "bass.dll", {"BASS_GetVersion", "BASS_Init", "BASS_Free"}},
        {"fmod", "fmod.dll", {"_FSOUND_Init@12", "_FSOUND_SetHWND@4", "_FSOUND_Close@0"}},
    };
    // Each built-in loads by the spelling given (upper case, a relative path, no extension) yet
    // reports its lower-case name, every listed export resolves, and FreeLibrary balances the
    // load.
    for (const Case& c : cases) {
        HMODULE module = LoadLibraryA(c.loadAs);
        ASSERT_NE(module, nullptr) << c.loadAs;
        EXPECT_EQ(ModuleNameOf(module), c.name);
        for (const char* name : c.exports) EXPECT_NE(GetProcAddress(module, name), nullptr) << c.name << " " << name;
        EXPECT_TRUE(FreeLibrary(module)) << c.name;
    }
    HMODULE codec = LoadLibraryA("j2k-codec.dll");
    auto version = reinterpret_cast<int (*)()>(GetProcAddress(codec, "_J2K_getVersion@0"));
    ASSERT_NE(version, nullptr);
    // The version is bounded only from below, so a newer codec still passes.
    EXPECT_GE(version(), 0x120000);
    EXPECT_TRUE(FreeLibrary(codec));
}

// A test's own module of a built-in name replaces the built-in one, and a removed one
// stays removed, even when they come before the loader's first lookup.
TEST(LibraryTest, ABuiltInModuleIsReplacedOrRemovedBeforeTheFirstLookup) {
    // A fresh process lets the loader's first lookup happen inside the lambda, after the
    // replacement and the removal, and keeps both from reaching other tests.
    testsupport::InAFreshProcess([] {
        RegisterModule("bass.dll", {{"BASS_Answer", ToFarProc(&FakeAnswer)}});
        EXPECT_TRUE(UnregisterModule("fmod.dll"));
        HMODULE bass = LoadLibraryA("bass.dll");
        ASSERT_NE(bass, nullptr);
        EXPECT_NE(GetProcAddress(bass, "BASS_Answer"), nullptr);
        // The replacement's exports stand alone: the built-in's BASS_Init is gone.
        EXPECT_EQ(GetProcAddress(bass, "BASS_Init"), nullptr);
        EXPECT_EQ(LoadLibraryA("fmod.dll"), nullptr);
        EXPECT_NE(LoadLibraryA("j2k-codec.dll"), nullptr);
    });
}

TEST(LibraryTest, FakeModuleLoadsByAnySpellingAndExportsItsFunctions) {
    RegisterModule("sample-codec.dll", {{"J2K_Answer", ToFarProc(&FakeAnswer)}});
    // Lookups ignore case, a missing extension and a folder prefix.
    const char* spellings[] = {"sample-codec.dll", "SAMPLE-CODEC.DLL", "sample-codec", "C:\\libs\\Sample-Codec.dll"};
    for (const char* name : spellings) {
        HMODULE module = LoadLibraryA(name);
        ASSERT_NE(module, nullptr) << name;
        auto answer = reinterpret_cast<int (*)()>(GetProcAddress(module, "J2K_Answer"));
        ASSERT_NE(answer, nullptr) << name;
        EXPECT_EQ(answer(), 42);
        EXPECT_EQ(GetProcAddress(module, "j2k_answer"), nullptr) << "export names keep their case";
        // A failed GetProcAddress sets ERROR_PROC_NOT_FOUND.
        EXPECT_EQ(GetLastError(), DWORD(ERROR_PROC_NOT_FOUND));
        EXPECT_EQ(ModuleNameOf(module), "sample-codec.dll");
        EXPECT_TRUE(FreeLibrary(module));
    }

    HMODULE module = LoadLibraryA("sample-codec.dll");
    EXPECT_EQ(GetModuleHandleA("SAMPLE-CODEC.DLL"), module);
    EXPECT_TRUE(FreeLibrary(module));
    // Loads are counted: one load and one free unload the module, so the name no longer finds a
    // handle and a second free fails.
    EXPECT_EQ(GetModuleHandleA("sample-codec.dll"), nullptr) << "no longer loaded";
    EXPECT_FALSE(FreeLibrary(module)) << "freed more often than loaded";

    module = LoadLibraryA("sample-codec.dll");
    EXPECT_TRUE(UnregisterModule("Sample-Codec.dll"));
    // Unregistering acts at once, even on a handle still loaded: lookups through it fail, the name
    // no longer loads, and a second unregister returns false.
    EXPECT_EQ(GetProcAddress(module, "J2K_Answer"), nullptr) << "handle of a removed module";
    EXPECT_EQ(LoadLibraryA("sample-codec.dll"), nullptr);
    EXPECT_FALSE(UnregisterModule("sample-codec.dll"));
    // A null name still gives the running program's own module.
    EXPECT_NE(GetModuleHandleA(nullptr), nullptr);
}
