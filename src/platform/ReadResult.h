#pragma once
// What a read of one byte from a line gave. The numbers are the designed
// results of the port's ReadByte (0, 1, 2), kept as they were.

enum class ReadResult : int {
    Received = 0, // a byte was written to the caller's buffer
    Failed = 1,   // no line open, or it failed (hung up, connection ended)
    TimedOut = 2, // nothing arrived within the limit
};
