/*
 * Simulates controllers on pseudo-terminals whose bytes take as long as on a real line. The
 * constructor opens every terminal and then starts one thread in serve(), which runs until the
 * destructor writes to the wake pipe. There a byte read from a master waits in the line's `in`
 * queue until its arrival time, joins the command being gathered, and the reply waits byte by byte
 * in `out`. ppoll sleeps until the earliest of those times or new input. Once the thread runs, it
 * alone touches queues and RAM; the counters are atomic because commands() reads them from
 * outside.
 */
#include "PacedRig.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <deque>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <system_error>
#include <termios.h>
#include <time.h>
#include <unistd.h>

namespace
{

using Clock = std::chrono::steady_clock;

// Takes errno as the failed call left it, so nothing that may change errno can stand between that
// call and this one.
[[noreturn]] void throwErrno(const char *what)
{
    throw std::system_error(errno, std::generic_category(), what);
}

} // namespace

struct PacedRig::Line {
    int master = -1;
    int ownSlave = -1; // held, so that the master never reports a hang-up
    std::string slave;
    std::array<std::uint8_t, 256> ram{};
    // Bytes received, each with the time its last bit has arrived on a real line.
    std::deque<std::pair<Clock::time_point, std::uint8_t>> in;
    // When the last received byte is fully in. The zero start lies in the past, so the first byte
    // is timed from its reading.
    Clock::time_point receiveFree{};
    std::vector<std::uint8_t> command;
    // Reply bytes, each with the time it reaches the other end.
    std::deque<std::pair<Clock::time_point, std::uint8_t>> out;
    // The same for replies, kept apart from receiveFree so that the two directions do not delay
    // each other.
    Clock::time_point lineFree{};
    std::atomic<std::uint64_t> answered{0};
};

// At 9600 baud, 10 bits take 1/960 s, which the cast cuts to 1041666 ns.
PacedRig::PacedRig(int lines, int baud)
    : byteTime_(
          std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(10.0 / baud)))
{
    for (int i = 0; i < lines; ++i) {
        auto *line = new Line;
        lines_.push_back(line);
        line->master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
        if (line->master < 0)
            throwErrno("posix_openpt");
        char name[128];
        if (::grantpt(line->master) != 0 || ::unlockpt(line->master) != 0 ||
            ::ptsname_r(line->master, name, sizeof name) != 0)
            throwErrno("grantpt/unlockpt/ptsname_r");
        line->slave = name;
        line->ownSlave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (line->ownSlave < 0)
            throwErrno("open slave");
        // Without raw mode the terminal would echo each reply back to the master, where it would
        // be read as a command, and would hold input until a newline.
        termios tio{};
        ::tcgetattr(line->ownSlave, &tio);
        ::cfmakeraw(&tio);
        ::tcsetattr(line->ownSlave, TCSANOW, &tio);
        for (int n = 0; n < 256; ++n)
            line->ram[std::size_t(n)] = std::uint8_t(n);
    }
    int wake[2];
    if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0)
        throwErrno("pipe2");
    wakeRead_ = wake[0];
    wakeWrite_ = wake[1];
    // Started last, since serve() uses the lines and wakeRead_ from its first pass.
    thread_ = std::thread([this] { serve(); });
}

PacedRig::~PacedRig()
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(wakeWrite_, &byte, 1);
    // The thread must have ended before the lines it works on are closed and deleted.
    thread_.join();
    for (Line *line : lines_) {
        ::close(line->master);
        ::close(line->ownSlave);
        delete line;
    }
    ::close(wakeRead_);
    ::close(wakeWrite_);
}

std::string PacedRig::slavePath(int line) const
{
    return lines_[std::size_t(line)]->slave;
}

std::chrono::nanoseconds PacedRig::cpuTime() const
{
    clockid_t clock{};
    timespec ts{};
    // native_handle() is not const, hence the cast. A clock that cannot be read gives zero.
    if (pthread_getcpuclockid(const_cast<std::thread &>(thread_).native_handle(), &clock) != 0 ||
        ::clock_gettime(clock, &ts) != 0)
        return {};
    return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}

std::uint64_t PacedRig::commands() const
{
    std::uint64_t n = 0;
    for (const Line *line : lines_)
        n += line->answered.load();
    return n;
}

void PacedRig::serve()
{
    // The default 50 µs of timer slack would be added to every paced byte.
    ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    std::vector<pollfd> fds(lines_.size() + 1);
    for (;;) {
        Clock::time_point due = Clock::time_point::max();
        // Looking at the fronts is enough: receiveFree and lineFree only grow, so each queue is in
        // time order.
        for (const Line *line : lines_) {
            if (!line->in.empty())
                due = std::min(due, line->in.front().first);
            if (!line->out.empty())
                due = std::min(due, line->out.front().first);
        }
        for (std::size_t i = 0; i < lines_.size(); ++i)
            fds[i] = {lines_[i]->master, POLLIN, 0};
        fds.back() = {wakeRead_, POLLIN, 0};
        timespec wait{};
        timespec *timeout = nullptr;
        if (due != Clock::time_point::max()) {
            // A time already past must become zero, as ppoll refuses a negative timeout and
            // serve() would then end.
            const auto left = std::max(Clock::duration::zero(), due - Clock::now());
            wait.tv_sec = std::chrono::duration_cast<std::chrono::seconds>(left).count();
            wait.tv_nsec = long((left - std::chrono::seconds(wait.tv_sec)).count());
            timeout = &wait;
        }
        // After a signal the pass goes on: revents are still zero from the setup above, so only
        // bytes that are due are handled.
        if (::ppoll(fds.data(), fds.size(), timeout, nullptr) < 0 && errno != EINTR)
            return;
        if (fds.back().revents != 0)
            return;

        const Clock::time_point now = Clock::now();
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            Line &line = *lines_[i];
            if (fds[i].revents & POLLIN) {
                std::uint8_t buffer[256];
                const ssize_t n = ::read(line.master, buffer, sizeof buffer);
                for (ssize_t k = 0; k < n; ++k) {
                    // Bytes read together are spread out: at 9600 baud two of them fall due about
                    // 1.04 and 2.08 ms from now.
                    line.receiveFree = std::max(now, line.receiveFree) + byteTime_;
                    line.in.emplace_back(line.receiveFree, buffer[k]);
                }
            }
            // Every byte that has arrived by now is taken in; a complete command is
            // answered after its last byte, each reply byte a line time apart.
            while (!line.in.empty() && line.in.front().first <= now) {
                line.command.push_back(line.in.front().second);
                line.in.pop_front();
                const std::uint8_t letter = line.command[0];
                const std::size_t length = letter == 'R' ? 2 : letter == 'S' ? 3 : 1;
                if (line.command.size() < length)
                    continue;
                // Stays empty for other letters, which are taken as one byte, counted and not
                // answered.
                std::vector<std::uint8_t> reply;
                if (letter == 'R')
                    reply = {std::uint8_t('R'), 0, line.ram[line.command[1]]};
                else if (letter == 'S') {
                    line.ram[line.command[1]] = line.command[2];
                    reply = {'S', 0};
                } else if (letter == 'A') {
                    reply = {90};
                }
                line.command.clear();
                ++line.answered;
                for (std::uint8_t b : reply) {
                    // An "R" at 9600 baud thus takes at least five byte times, about 5.2 ms: two
                    // for the command and three for the reply.
                    line.lineFree = std::max(now, line.lineFree) + byteTime_;
                    line.out.emplace_back(line.lineFree, b);
                }
            }
            while (!line.out.empty() && line.out.front().first <= now) {
                [[maybe_unused]] const ssize_t w =
                    ::write(line.master, &line.out.front().second, 1);
                line.out.pop_front();
            }
        }
    }
}
