// The Windows integer types keep their 32-bit widths on this 64-bit build, because
// file formats and stored settings are written with them.
#include <gtest/gtest.h>

#include "platform/Win32Types.h"

using namespace win32;

TEST(Win32TypesTest, IntegerWidthsMatchWindows) {
    EXPECT_EQ(sizeof(DWORD), 4u);
    EXPECT_EQ(sizeof(LONG), 4u);
    EXPECT_EQ(sizeof(WORD), 2u);
    EXPECT_EQ(sizeof(HRESULT), 4u);
    EXPECT_TRUE(FAILED(E_NOINTERFACE));
    EXPECT_TRUE(SUCCEEDED(S_FALSE));
}

TEST(Win32TypesTest, HandlesRoundTripThroughTableIndexes) {
    HWND window = HandleFromIndex<HWND>(7);
    EXPECT_EQ(IndexFromHandle(window), 7u);
    EXPECT_EQ(HandleFromIndex<HWND>(0), nullptr);
}
