#pragma once
// A turnstile controller on the master side of a pseudo-terminal. Tests run it
// in-process (it serves on a thread of its own); morvalin-sim runs it as a
// program. It speaks the controller's command set and misbehaves on named
// switches, so that every failure the program must survive can be produced on a
// real line.

#include "BarModel.h"
#include "SimLine.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace sim
{

// How the controller treats one command. The default is a correct answer.
// A faulty answer still carries out the command (the value is stored, the
// permission granted), except that a non-zero `status` refuses a write and
// `keepsOld` confirms one without storing it.
struct Fault {
    bool silent = false;     // answer nothing
    int lateMs = 0;          // wait this long before the first reply byte
    int trickleMs = 0;       // wait this long before every further reply byte
    bool wrongEcho = false;  // echo a wrong letter ("R" <-> "S", others "?")
    std::uint8_t status = 0; // status byte of "R"/"S" (non-zero: refused)
    bool noise = false;      // send a few junk bytes before the reply
    bool hangUp = false;     // close the line instead of answering
    int replyBytes = -1;     // send only the first N reply bytes (-1: all)
    bool keepsOld = false;   // confirm a write (status 0) but keep the old value, as a
                             // controller with a failing memory cell would
};

class TurnstileSim
{
  public:
    // Opens a pseudo-terminal and starts serving it. `baud` > 0 paces every
    // byte sent at the line time of that rate (10 bits a byte): a byte reaches
    // the slave one line time after the line is free. Throws std::system_error
    // when no pseudo-terminal can be had.
    explicit TurnstileSim(int baud = 0);
    // The same on `line` (a TCP port, say) instead of a pseudo-terminal.
    TurnstileSim(std::unique_ptr<SimLine> line, int baud);
    ~TurnstileSim();
    TurnstileSim(const TurnstileSim &) = delete;
    TurnstileSim &operator=(const TurnstileSim &) = delete;

    // The slave side's device path, e.g. /dev/pts/7.
    std::string slavePath() const;

    // Closes the master side: the slave sees a hang-up, as with an unplugged adapter.
    // Final: a hung-up controller never serves again. Returns once the line is closed.
    void hangUp();
    bool hungUp() const;

    // --- controller state (RAM parameters by device index 0..255) ---
    std::uint8_t ram(int index) const;
    void setRam(int index, std::uint8_t value);
    std::uint8_t eeprom(int index) const;
    void setEeprom(int index, std::uint8_t value);
    // Holds the bar still at `angle` (the default: held at 0); "A" answers it.
    void setAngle(std::uint8_t angle);
    // Sets the bar moving (see BarModel), at rest at parameter 00's angle from
    // now on; "A" then answers where the bar is. A passage follows each "C1"/"C2"
    // after `passageAfter` unless the permission lapses first (parameter 11's
    // seconds); with `walkEvery` the bar also makes passages by itself. With the
    // pass test's values in parameters 03 and 04 (03 above 04) a permission
    // drives it through a passage at once.
    struct BarMotion {
        std::optional<BarModel::Seconds> passageAfter;
        std::optional<BarModel::Seconds> walkEvery;
    };
    void setBarMotion(const BarMotion &motion);
    // A bar that does not move at all, held at parameter 00's angle: permissions,
    // walkers and the pass test's values leave it where it is.
    void setStuck(bool stuck);
    // A passage in direction `d` now, as if someone walked through.
    void walkThrough(Direction d);
    // Passages the bar has begun in direction `d`.
    int passages(Direction d) const;
    // The time the controller goes by (permissions, the bar); steady_clock unless
    // a test steps it. Not the line's pacing, which is always real time.
    void setClock(std::function<std::chrono::steady_clock::time_point()> clock);
    // Answers to "B", used in order; when none are queued the controller answers
    // "!" with the bar at rest and "-" while it is in a passage.
    // std::nullopt in the queue means: stay silent for that poll.
    void queueReadyAnswers(const std::vector<std::optional<std::uint8_t>> &answers);
    // Entry/exit permissions granted so far ("C1"/"C2"), counted since start.
    int entryPermissions() const;
    int exitPermissions() const;
    // Whether the last permission in that direction still stands: each one lapses
    // ram(11) seconds after it was granted, or is used by a passage.
    bool entryPermitted() const;
    bool exitPermitted() const;

    // --- misbehaviour ---
    // Applied to every command...
    void setFault(const Fault &fault);
    // ...or only to "R"/"S" for one device index (takes precedence).
    void setReadFault(int index, const Fault &fault);
    void setWriteFault(int index, const Fault &fault);
    // ...or only to the readiness poll "B" (takes precedence).
    void setReadyFault(const Fault &fault);
    // Hang up when the n-th command (1-based, counting every command of the set,
    // not stray bytes) arrives, counted from this call on: 1 is the next command.
    // The command is carried out; the line closes instead of the answer.
    void hangUpAtCommand(int n);
    void clearFaults();
    // Forgets a command whose first bytes came and the rest did not (a line that
    // went away in the middle of one), as a controller that was restarted would.
    void forgetPartialCommand();

    // --- what the controller received ---
    std::vector<std::uint8_t> received() const;
    // Each command as text: "R 0", "S 3 123", "M", "L", "A", "B", "C1", "C2",
    // or "? 0xNN" for a byte that begins no command.
    std::vector<std::string> commands() const;
    void clearReceived();
    // Blocks until at least `n` commands have arrived or `timeout` passes.
    bool waitForCommands(std::size_t n, std::chrono::milliseconds timeout) const;

    // Receive log (each command on a line) for the command-line program.
    void setLog(std::function<void(const std::string &)> log);

  private:
    void serve();
    void handleCommand(const std::vector<std::uint8_t> &cmd);
    void reply(const std::vector<std::uint8_t> &bytes, const Fault &fault);
    void sendPaced(const std::uint8_t *bytes, std::size_t n);
    // Feeds one received byte to the command parser; false once the line is gone.
    bool accept(std::uint8_t byte);
    // Sleeps until `deadline`; false when the sim is being stopped meanwhile.
    bool waitUntil(std::chrono::steady_clock::time_point deadline);
    bool writeOut(const std::uint8_t *bytes, std::size_t n);
    // Closes the line; only from the serving thread or once it has ended.
    void closeLine();
    void stopThread();

    using Clock = std::chrono::steady_clock;
    Clock::time_point arrivalOfNextByte();
    // The controller's time and the bar's parameters; with mutex_ held.
    Clock::time_point now() const;
    void updateBar() const;

    std::unique_ptr<SimLine> line_;
    std::atomic<bool> lineOpen_{true};
    int baud_ = 0;
    std::thread thread_;
    // Serving thread only: the bytes of a command not yet complete, and when the
    // line is free for the next paced byte.
    std::vector<std::uint8_t> pending_;
    Clock::time_point lineFree_{};
    Clock::time_point receiveFree_{}; // when the last received byte has fully arrived
    std::atomic<bool> stop_{false};
    std::atomic<bool> hungUp_{false};
    std::atomic<bool> forgetPending_{false};

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::array<std::uint8_t, 256> ram_{};
    std::array<std::uint8_t, 256> eeprom_{};
    mutable BarModel bar_; // moves on whenever anyone looks
    std::function<Clock::time_point()> clock_;
    int passagesAtGrant_[2] = {0, 0}; // the bar's passage count when each permission came
    std::vector<std::optional<std::uint8_t>> readyAnswers_;
    int entries_ = 0, exits_ = 0;
    Clock::time_point entryUntil_{}, exitUntil_{};
    Fault fault_;
    std::map<int, Fault> readFaults_, writeFaults_;
    std::optional<Fault> readyFault_;
    bool stuck_ = false;
    int hangUpAt_ = 0;
    int commandCount_ = 0;
    std::vector<std::uint8_t> received_;
    std::vector<std::string> commands_;
    std::function<void(const std::string &)> log_;
};

} // namespace sim
