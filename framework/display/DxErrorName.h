// DxErrorName.h - the symbolic name of a DirectDraw, Direct3D or DirectSound result, for
// error texts.
#pragma once

#include <string>

#include "platform/Win32Types.h"

namespace Orvo {

// The result's name when it is one of the known failures, else the value in lower-case
// hexadecimal without a prefix ("0" for success).
std::string DxErrorName(win32::HRESULT hr);

}  // namespace Orvo
