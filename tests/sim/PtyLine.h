#pragma once
// The program's end of a simulated line, in plain POSIX calls, so that the
// simulator's tests depend on nothing of the program's own serial code.

#include "Waiting.h"

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

using Bytes = std::vector<std::uint8_t>;

class PtyLine
{
  public:
    explicit PtyLine(const std::string &path)
        : fd_(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC))
    {
        if (fd_ < 0)
            throw std::runtime_error("cannot open " + path);
    }
    ~PtyLine() { ::close(fd_); }
    PtyLine(const PtyLine &) = delete;
    PtyLine &operator=(const PtyLine &) = delete;

    // Writes all bytes in one write, as the program writes "C1".
    void send(const Bytes &bytes)
    {
        if (::write(fd_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
            throw std::runtime_error("short write to the line");
    }

    // What arrived until `n` bytes were there, `timeout` passed or the line hung up.
    Bytes receive(std::size_t n, std::chrono::milliseconds timeout)
    {
        Bytes got;
        const QDeadlineTimer deadline(timeout);
        while (got.size() < n &&
               WaitReadable(fd_, std::chrono::milliseconds(deadline.remainingTime()))) {
            std::uint8_t byte;
            const ssize_t r = ::read(fd_, &byte, 1);
            if (r == 1)
                got.push_back(byte);
            else if (r == 0 || (errno != EAGAIN && errno != EINTR))
                break;
        }
        return got;
    }

    // True once the line reports a hang-up (POLLHUP/POLLERR, end of file or EIO)
    // within `timeout`; bytes still arriving before it are dropped.
    bool hungUp(std::chrono::milliseconds timeout)
    {
        const QDeadlineTimer deadline(timeout);
        while (WaitReadable(fd_, std::chrono::milliseconds(deadline.remainingTime()))) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR)))
                return true;
            std::uint8_t byte;
            const ssize_t r = ::read(fd_, &byte, 1);
            if (r == 0 || (r < 0 && errno == EIO))
                return true;
        }
        return false;
    }

    int fd() const { return fd_; }

  private:
    int fd_;
};
