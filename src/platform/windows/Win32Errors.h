#pragma once
// Win32 error codes as the errno numbers the results above the platform layer
// carry on every system, so that the texts layer and the JSON keep one
// vocabulary (ENOENT, EACCES ...) for a failure, whichever system reported it.

#include <cstdint>

int ErrnoOfWin32(std::uint32_t error);
