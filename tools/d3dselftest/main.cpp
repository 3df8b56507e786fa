// main.cpp - d3dselftest: runs the Direct3D self-test's set-up and its five rendering
// tests on this machine's renderer and prints each test's outcome and read-back pixel.
// Exits 0 when all five pass. The video-memory thresholds default to 0 MB so that the
// rendering tests run even where the renderer does not report its memory.
// "d3dselftest --is3d 1" (or 0) instead stores the game's saved choice of route.
#include <cstdio>
#include <cstdlib>

#include "framework/display/D3DTester.h"
#include "framework/display/DisplayHost.h"
#include "platform/Library.h"
#include "platform/Registry.h"

#include <cstring>

namespace {

int StoreGameChoice(bool use3D) {
    win32::HKEY key = nullptr;
    if (win32::RegCreateKeyExA(win32::HKEY_CURRENT_USER, "SOFTWARE\\Tarnwick\\OrvoAppFramework\\Quillmoor", 0, "",
                               win32::REG_OPTION_NON_VOLATILE, win32::KEY_ALL_ACCESS, nullptr, &key,
                               nullptr) != win32::ERROR_SUCCESS) {
        std::fprintf(stderr, "d3dselftest: the game's settings cannot be opened\n");
        return 1;
    }
    const win32::DWORD value = use3D ? 1 : 0;
    const bool stored = win32::RegSetValueExA(key, "Is3D", 0, win32::REG_DWORD, reinterpret_cast<const win32::BYTE*>(&value),
                                              sizeof(value)) == win32::ERROR_SUCCESS;
    win32::RegCloseKey(key);
    std::printf("Is3D = %u\n", unsigned(value));
    return stored ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    using Orvo::D3DTester;
    if (argc > 2 && std::strcmp(argv[1], "--is3d") == 0) return StoreGameChoice(std::atoi(argv[2]) != 0);
    Orvo::gDDrawModule = win32::LoadLibraryA("ddraw.dll");
    D3DTester tester;
    tester.SetVidMemoryThresholds(argc > 1 ? std::atoi(argv[1]) : 0, argc > 2 ? std::atoi(argv[2]) : 0);
    const bool ready = tester.Setup(nullptr, nullptr);
    std::printf("adapter: %s\n", tester.mDescription.c_str());
    if (!ready) {
        std::printf("setup failed: %s\n", tester.mFailureReason.c_str());
        return 1;
    }
    struct Test {
        const char* name;
        bool (D3DTester::*run)();
    } tests[] = {{"alpha", &D3DTester::TestAlphaBlend},
                 {"additive", &D3DTester::TestAdditiveBlend},
                 {"alphaadd", &D3DTester::TestAlphaAddBlend},
                 {"alphamodulated", &D3DTester::TestAlphaModulatedBlend},
                 {"clipping", &D3DTester::TestClipping}};
    bool allPassed = true;
    for (const Test& test : tests) {
        tester.mWarning.clear();
        const bool passed = (tester.*test.run)();
        const uint32_t* bits = tester.mTestImage.GetBits();
        std::printf("%s: %s pixel %06X next %06X warning '%s'\n", test.name, passed ? "pass" : "fail",
                    bits != nullptr ? bits[5 * tester.mTestImage.GetWidth() + 5] & 0xFFFFFF : 0,
                    bits != nullptr ? bits[5 * tester.mTestImage.GetWidth() + 6] & 0xFFFFFF : 0,
                    tester.mWarning.c_str());
        if (!passed) {
            std::printf("failure: %s\n", tester.mFailureReason.c_str());
            allPassed = false;
            break;
        }
    }
    tester.ReleaseObjects();
    std::fflush(stdout);
    return allPassed ? 0 : 1;
}
