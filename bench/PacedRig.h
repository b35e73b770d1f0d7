#pragma once
// Many controllers on many pseudo-terminals, served by one thread at the pace of
// a real line: the rig for timing a site's lines without one simulator process
// (and its threads) per line competing for the cores with what is measured. It
// answers only what a read or write of the rows needs ("R", "S"; "M" and "L"
// are taken and not answered), each byte one line time after the line is free,
// both ways, as the full simulator paces them.

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

class PacedRig
{
  public:
    // Opens `lines` pseudo-terminals and serves them at `baud` (10 bits a byte).
    // Throws std::system_error when a terminal cannot be had.
    PacedRig(int lines, int baud);
    ~PacedRig();
    PacedRig(const PacedRig &) = delete;
    PacedRig &operator=(const PacedRig &) = delete;

    std::string slavePath(int line) const;
    // CPU time the serving thread has used so far.
    std::chrono::nanoseconds cpuTime() const;
    // Commands each line has answered so far, all lines together.
    std::uint64_t commands() const;

  private:
    struct Line;
    void serve();

    std::vector<Line *> lines_;
    std::chrono::steady_clock::duration byteTime_{};
    int wakeRead_ = -1, wakeWrite_ = -1;
    std::thread thread_;
};
