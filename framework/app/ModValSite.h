// ModValSite.h - the use-site markers M(value) and M1(value) to M9(value) of the tweakable
// constants; a source file includes this to use them.
#pragma once

#include "framework/app/ModVal.h"

// The use-site block goes into the section "orvo_modval", which the linker gathers and
// brackets with __start_orvo_modval and __stop_orvo_modval. The compiler places blocks of
// ordinary functions there; a block inside a template or an inline function cannot share
// the section with them, so use sites belong in the plain functions of a source file.
#define ORVO_MODVAL_TEXT2(x) #x
#define ORVO_MODVAL_TEXT(x) ORVO_MODVAL_TEXT2(x)
#define ORVO_MODVAL_SITE(key)                                                                       \
    ([]() -> uint8_t* {                                                                             \
        __attribute__((section("orvo_modval"), used)) static ::Orvo::ModValueSiteBlock<sizeof(key)> \
            block = {1, {}, {}, {'O', 'R', 'V', 'O', 'M', 'O', 'D', 'V', 'A', 'L'}, key};               \
        return &block.mFlag;                                                                        \
    }())
#define ORVO_MODVAL(value) \
    ::Orvo::GetModValue(ORVO_MODVAL_SITE(__FILE__ ORVO_MODVAL_TEXT(__COUNTER__) "," ORVO_MODVAL_TEXT(__LINE__)), value)

#define M(value) ORVO_MODVAL(value)
#define M1(value) ORVO_MODVAL(value)
#define M2(value) ORVO_MODVAL(value)
#define M3(value) ORVO_MODVAL(value)
#define M4(value) ORVO_MODVAL(value)
#define M5(value) ORVO_MODVAL(value)
#define M6(value) ORVO_MODVAL(value)
#define M7(value) ORVO_MODVAL(value)
#define M8(value) ORVO_MODVAL(value)
#define M9(value) ORVO_MODVAL(value)
