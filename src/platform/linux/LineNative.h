#pragma once
// The Linux half's way to what a line waits on: its descriptor.

#include "platform/LineTransport.h"

struct LineNative {
    // The line's descriptor, -1 while closed. Only to be waited on.
    static int Descriptor(LineTransport &line) { return static_cast<int>(line.PrepareWait()); }
};
