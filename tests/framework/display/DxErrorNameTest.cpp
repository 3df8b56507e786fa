/*
 * Checks that Orvo::DxErrorName maps DirectDraw, DirectSound, Direct3D and COM result values to
 * constant names. Where two APIs share a value, the expected name fixes which one is reported. A
 * value with no name, including 0 and 1, comes back as lowercase hex with no prefix and no leading
 * zeros.
 */
#include <gtest/gtest.h>

#include "framework/display/DxErrorName.h"

namespace {

TEST(DxErrorNameTest, NamesAndFallback) {
    struct Case {
        uint32_t value;
        const char* want;
    } cases[] = {
        {0x88760091, "DDERR_INVALIDPIXELFORMAT"},
        {0x88760219, "DDERR_VERTICALBLANKINPROGRESS"},
        {0x8878000A, "DSERR_ALLOCATED"},
        {0x8007000E, "E_OUTOFMEMORY"},
        {0x80004005, "DSERR_GENERIC"},
        {0x80004001, "DDERR_UNSUPPORTED"},
        {0x80004002, "DSERR_NOINTERFACE"},
        {0x80040110, "DSERR_NOAGGREGATION"},
        {0x800401F0, "DDERR_NOTINITIALIZED"},
        {0x80070057, "DDERR_INVALIDPARAMS"},
        {0x887602BC, "D3DERR_BADMAJORVERSION"},
        {0x887800AA, "DSERR_UNINITIALIZED"},
        {0x887602BB, "DDERR_DEVICEDOESNTOWNSURFACE"},
        {0x887601C2, "DDERR_SURFACELOST"},
        {0x887602C0, "887602c0"},  // between two Direct3D results
        {0, "0"},
        {1, "1"},
        {0x88760001, "88760001"},
        {0xDEADBEEF, "deadbeef"},
    };
    // std::hex makes a failure message show the failing value in hex.
    for (const Case& c : cases) EXPECT_EQ(Orvo::DxErrorName(win32::HRESULT(c.value)), c.want) << std::hex << c.value;
}

}  // namespace
