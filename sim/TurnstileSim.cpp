#include "TurnstileSim.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <system_error>

namespace sim
{

namespace
{

// Parameter values of a controller as delivered: rows 00 to 15 at their
// standard values, and a plausible wicket-gate setting at indices 18 to 20.
std::array<std::uint8_t, 256> factoryParameters()
{
    std::array<std::uint8_t, 256> p{};
    // Entries 0 to 2 and 7 to 10 shape the bar's motion through updateBar(), and entry 11 is how
    // many seconds a permission lasts, 10 here. Indices not set stay 0.
    const std::uint8_t standard[16] = {116, 0,   240, 117, 123, 6, 249, 65,
                                       175, 175, 240, 10,  120, 0, 100, 140};
    for (int i = 0; i < 16; ++i)
        p[i] = standard[i];
    p[18] = 150;
    p[19] = 110;
    p[20] = 5;
    return p;
}

// Bytes that begin no reply, sent ahead of an answer by the `noise` fault.
constexpr std::uint8_t kNoise[] = {0xFF, 0x00, 0xAA};

// How long the serving thread waits for a slave that does not take our bytes
// before it drops them, as a line with nobody listening would.
constexpr std::chrono::milliseconds kStuckWrite{1000};

std::string hexByte(std::uint8_t b)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", b);
    return text;
}

// How many bytes a command has, known from its first byte; 0: none begins here.
std::size_t commandLength(std::uint8_t first)
{
    // Only the first byte of a command is looked up here; the rest is data whatever its value, so
    // an 'S' after an 'R' is index 83, not a new command.
    switch (first) {
    case 'R':
    case 'C':
        return 2;
    case 'S':
        return 3;
    case 'M':
    case 'L':
    case 'A':
    case 'B':
        return 1;
    default:
        return 0;
    }
}

} // namespace

TurnstileSim::TurnstileSim(int baud) : TurnstileSim(OpenPtyLine(), baud) {}

TurnstileSim::TurnstileSim(std::unique_ptr<SimLine> line, int baud)
    : line_(std::move(line)), baud_(baud)
{
    ram_ = eeprom_ = factoryParameters();
    thread_ = std::thread([this] { serve(); });
}

TurnstileSim::~TurnstileSim()
{
    stopThread();
    closeLine();
}

void TurnstileSim::stopThread()
{
    stop_ = true;
    line_->Wake();
    if (thread_.joinable())
        thread_.join();
}

void TurnstileSim::closeLine()
{
    // Marked before the close, so that whoever sees the slave hang up also
    // sees hungUp().
    hungUp_ = true;
    lineOpen_ = false;
    line_->Close();
}

std::string TurnstileSim::slavePath() const
{
    return line_->Where();
}

void TurnstileSim::hangUp()
{
    // The log callback runs on the serving thread, and a thread cannot join itself. There only the
    // line is closed; an answer still to be sent is lost, and accept() returning false ends
    // serve().
    if (std::this_thread::get_id() == thread_.get_id()) {
        closeLine();
        return;
    }
    stopThread();
    closeLine();
}

bool TurnstileSim::hungUp() const
{
    return hungUp_;
}

std::uint8_t TurnstileSim::ram(int index) const
{
    std::lock_guard lock(mutex_);
    // at() throws for an index outside 0 to 255; a negative one becomes a huge unsigned value and
    // throws too.
    return ram_.at(static_cast<std::size_t>(index));
}

void TurnstileSim::setRam(int index, std::uint8_t value)
{
    std::lock_guard lock(mutex_);
    // Like an S command this leaves the EEPROM alone, so a later L brings the old value back.
    ram_.at(static_cast<std::size_t>(index)) = value;
}

std::uint8_t TurnstileSim::eeprom(int index) const
{
    std::lock_guard lock(mutex_);
    return eeprom_.at(static_cast<std::size_t>(index));
}

void TurnstileSim::setEeprom(int index, std::uint8_t value)
{
    std::lock_guard lock(mutex_);
    eeprom_.at(static_cast<std::size_t>(index)) = value;
}

void TurnstileSim::setAngle(std::uint8_t angle)
{
    std::lock_guard lock(mutex_);
    // This also ends any motion; setBarMotion() has to be called to set the bar moving again.
    bar_.hold(angle);
}

void TurnstileSim::setBarMotion(const BarMotion &motion)
{
    std::lock_guard lock(mutex_);
    if (stuck_)
        return;
    updateBar();
    bar_.start(now(), motion.passageAfter, motion.walkEvery);
}

void TurnstileSim::walkThrough(Direction d)
{
    std::lock_guard lock(mutex_);
    if (stuck_)
        return;
    updateBar();
    bar_.passage(d, now());
}

int TurnstileSim::passages(Direction d) const
{
    std::lock_guard lock(mutex_);
    // Passages that are due by now have begun, whether or not anyone asked.
    updateBar();
    bar_.angleAt(now());
    return bar_.passages(d);
}

void TurnstileSim::setClock(std::function<std::chrono::steady_clock::time_point()> clock)
{
    std::lock_guard lock(mutex_);
    clock_ = std::move(clock);
}

TurnstileSim::Clock::time_point TurnstileSim::now() const
{
    // The replaceable clock drives the bar and the permissions, while line pacing and fault delays
    // use the real one. Callers hold mutex_, so clock_ should not call back into methods that take
    // it.
    return clock_ ? clock_() : Clock::now();
}

void TurnstileSim::updateBar() const
{
    // The bar works on its own copy of the parameters, so this runs, with mutex_ held, before the
    // bar is moved on. A change to RAM then takes effect even in the middle of a stroke.
    BarParameters p;
    p.rest = ram_[0];
    p.endEntry = ram_[1];
    p.endExit = ram_[2];
    p.slowEntry = ram_[7];
    p.slowExit = ram_[8];
    p.lowSpeed = ram_[9];
    p.highSpeed = ram_[10];
    bar_.setParameters(p);
}

void TurnstileSim::queueReadyAnswers(const std::vector<std::optional<std::uint8_t>> &answers)
{
    std::lock_guard lock(mutex_);
    readyAnswers_.insert(readyAnswers_.end(), answers.begin(), answers.end());
}

int TurnstileSim::entryPermissions() const
{
    std::lock_guard lock(mutex_);
    return entries_;
}

int TurnstileSim::exitPermissions() const
{
    std::lock_guard lock(mutex_);
    return exits_;
}

bool TurnstileSim::entryPermitted() const
{
    // passages() takes mutex_ itself, so it has to be called before the lock below.
    const int used = passages(Direction::Entry);
    std::lock_guard lock(mutex_);
    // A permission ends at its time limit or with the first passage in its direction after the
    // grant: granted at a count of 3, it is used up once the count is 4.
    return entries_ > 0 && now() < entryUntil_ && used == passagesAtGrant_[0];
}

bool TurnstileSim::exitPermitted() const
{
    const int used = passages(Direction::Exit);
    std::lock_guard lock(mutex_);
    return exits_ > 0 && now() < exitUntil_ && used == passagesAtGrant_[1];
}

void TurnstileSim::setFault(const Fault &fault)
{
    std::lock_guard lock(mutex_);
    fault_ = fault;
}

void TurnstileSim::setReadFault(int index, const Fault &fault)
{
    std::lock_guard lock(mutex_);
    readFaults_[index] = fault;
}

void TurnstileSim::setWriteFault(int index, const Fault &fault)
{
    std::lock_guard lock(mutex_);
    writeFaults_[index] = fault;
}

void TurnstileSim::hangUpAtCommand(int n)
{
    std::lock_guard lock(mutex_);
    // Counted from now: after 5 commands, n = 2 hangs up at the 7th. Zero or less cancels.
    hangUpAt_ = n > 0 ? commandCount_ + n : 0;
}

void TurnstileSim::setEepromRefuses(bool refuses)
{
    std::lock_guard lock(mutex_);
    eepromRefuses_ = refuses;
}

void TurnstileSim::setHangUpOnSave(bool hangUp)
{
    std::lock_guard lock(mutex_);
    hangUpOnSave_ = hangUp;
}

void TurnstileSim::clearFaults()
{
    std::lock_guard lock(mutex_);
    fault_ = Fault{};
    readFaults_.clear();
    writeFaults_.clear();
    readyFault_.reset();
    hangUpAt_ = 0;
    eepromRefuses_ = false;
    hangUpOnSave_ = false;
}

void TurnstileSim::setReadyFault(const Fault &fault)
{
    std::lock_guard lock(mutex_);
    readyFault_ = fault;
}

void TurnstileSim::setStuck(bool stuck)
{
    std::lock_guard lock(mutex_);
    stuck_ = stuck;
    if (stuck)
        bar_.hold(ram_[0]);
}

std::vector<std::uint8_t> TurnstileSim::received() const
{
    std::lock_guard lock(mutex_);
    return received_;
}

std::vector<std::string> TurnstileSim::commands() const
{
    std::lock_guard lock(mutex_);
    return commands_;
}

void TurnstileSim::clearReceived()
{
    std::lock_guard lock(mutex_);
    // commandCount_ runs on, so a hang-up planned by hangUpAtCommand() still comes at the same
    // command.
    received_.clear();
    commands_.clear();
}

bool TurnstileSim::waitForCommands(std::size_t n, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(mutex_);
    // Counts what was recorded since the last clearReceived(), unknown bytes included, not just
    // what arrives during the wait. Returns false on a timeout.
    return changed_.wait_for(lock, timeout, [&] { return commands_.size() >= n; });
}

void TurnstileSim::setLog(std::function<void(const std::string &)> log)
{
    std::lock_guard lock(mutex_);
    log_ = std::move(log);
}

void TurnstileSim::serve()
{
    line_->OnServingThread();
    std::uint8_t buffer[256];
    while (!stop_ && lineOpen_) {
        const long n = line_->Read(buffer, sizeof buffer);
        if (n > 0) {
            {
                std::lock_guard lock(mutex_);
                received_.insert(received_.end(), buffer, buffer + n);
            }
            for (long i = 0; i < n; ++i) {
                // The PC's bytes reach a pseudo-terminal at once; on a real line
                // each takes its line time, and the controller can answer only
                // after the last one has arrived.
                if (!waitUntil(arrivalOfNextByte()))
                    return;
                if (!accept(buffer[i]))
                    return;
            }
        } else if (n < 0) {
            // Nobody on the line: wait for a peer without spinning.
            if (!waitUntil(Clock::now() + std::chrono::milliseconds(50)))
                return;
        }
    }
}

void TurnstileSim::forgetPartialCommand()
{
    // The serving thread owns what is pending: it lets go before the next byte.
    forgetPending_ = true;
}

bool TurnstileSim::accept(std::uint8_t byte)
{
    if (forgetPending_.exchange(false))
        pending_.clear();
    if (pending_.empty() && commandLength(byte) == 0) {
        handleCommand({byte});
        return lineOpen_;
    }
    pending_.push_back(byte);
    if (pending_.size() == 2 && pending_[0] == 'C' && byte != '1' && byte != '2') {
        // A "C" that is not followed by a direction begins no command; the byte
        // after it may begin the next one.
        pending_.clear();
        handleCommand({'C'});
        if (!lineOpen_)
            return false;
        return accept(byte);
    }
    if (pending_.size() < commandLength(pending_[0]))
        return true;
    std::vector<std::uint8_t> command;
    command.swap(pending_);
    handleCommand(command);
    return lineOpen_;
}

void TurnstileSim::handleCommand(const std::vector<std::uint8_t> &cmd)
{
    std::string text;
    std::vector<std::uint8_t> answer;
    Fault fault;
    bool hang = false;
    std::function<void(const std::string &)> log;
    {
        std::lock_guard lock(mutex_);
        const std::uint8_t letter = cmd[0];
        const bool known = commandLength(letter) != 0 && !(letter == 'C' && cmd.size() < 2);
        if (!known) {
            text = "? " + hexByte(letter);
        } else {
            ++commandCount_;
            hang = hangUpAt_ > 0 && commandCount_ == hangUpAt_;
            fault = fault_;
            switch (letter) {
            case 'R': {
                text = "R " + std::to_string(cmd[1]);
                if (auto it = readFaults_.find(cmd[1]); it != readFaults_.end())
                    fault = it->second;
                answer = {'R', fault.status};
                // A refused read has no value to give.
                if (fault.status == 0)
                    answer.push_back(ram_[cmd[1]]);
                break;
            }
            case 'S': {
                text = "S " + std::to_string(cmd[1]) + " " + std::to_string(cmd[2]);
                if (auto it = writeFaults_.find(cmd[1]); it != writeFaults_.end())
                    fault = it->second;
                if (fault.status == 0 && !fault.keepsOld)
                    ram_[cmd[1]] = cmd[2];
                answer = {'S', fault.status};
                break;
            }
            case 'M':
                // The one-letter commands are logged by their letter. (A literal
                // assigned here sets off g++ 12's -Wrestrict at -O3, wrongly.)
                text.assign(1, char(letter));
                if (hangUpOnSave_)
                    hang = true;
                else if (!eepromRefuses_)
                    eeprom_ = ram_;
                break;
            case 'L':
                text.assign(1, char(letter));
                ram_ = eeprom_;
                break;
            case 'A':
                text.assign(1, char(letter));
                updateBar();
                answer = {bar_.angleAt(now())};
                break;
            case 'B':
                text.assign(1, char(letter));
                if (readyFault_)
                    fault = *readyFault_;
                if (readyAnswers_.empty()) {
                    // Ready once the bar is back at rest: a restore never lands
                    // in the middle of a passage.
                    updateBar();
                    answer = {std::uint8_t(bar_.atRest(now()) ? '!' : '-')};
                } else {
                    if (readyAnswers_.front())
                        answer = {*readyAnswers_.front()};
                    readyAnswers_.erase(readyAnswers_.begin());
                }
                break;
            case 'C': {
                text = cmd[1] == '1' ? "C1" : "C2";
                const auto at = now();
                const auto until = at + std::chrono::seconds(ram_[11]);
                const Direction d = cmd[1] == '1' ? Direction::Entry : Direction::Exit;
                if (d == Direction::Entry) {
                    ++entries_;
                    entryUntil_ = until;
                } else {
                    ++exits_;
                    exitUntil_ = until;
                }
                updateBar();
                bar_.permit(d, at, until);
                passagesAtGrant_[static_cast<int>(d)] = bar_.passages(d);
                // The pass test's values (03 above 04) start the return motor
                // at once: the controller drives a moving bar through the
                // permitted passage by itself.
                if (!stuck_ && ram_[3] > ram_[4] && bar_.moving())
                    bar_.passage(d, at);
                break;
            }
            }
            hang = hang || fault.hangUp;
            if (fault.wrongEcho && !answer.empty())
                answer[0] = letter == 'R' ? 'S' : letter == 'S' ? 'R' : '?';
        }
        commands_.push_back(text);
        log = log_;
    }
    changed_.notify_all();
    if (log)
        log(text);
    if (hang) {
        closeLine();
        return;
    }
    if (!answer.empty())
        reply(answer, fault);
}

void TurnstileSim::reply(const std::vector<std::uint8_t> &bytes, const Fault &fault)
{
    if (fault.silent)
        return;
    // The limit counts answer bytes only, not noise: a three-byte read answer cut to 1 with noise
    // goes out as 0xFF 0x00 0xAA 'R'.
    const std::size_t keep =
        fault.replyBytes < 0 ? bytes.size()
                             : std::min(bytes.size(), static_cast<std::size_t>(fault.replyBytes));
    std::vector<std::uint8_t> out;
    out.reserve(std::size(kNoise) + keep);
    if (fault.noise)
        for (std::uint8_t b : kNoise)
            out.push_back(b);
    for (std::size_t i = 0; i < keep; ++i)
        out.push_back(bytes[i]);
    if (out.empty())
        return;
    if (fault.lateMs > 0 && !waitUntil(Clock::now() + std::chrono::milliseconds(fault.lateMs)))
        return;
    if (fault.trickleMs <= 0) {
        sendPaced(out.data(), out.size());
        return;
    }
    for (std::size_t i = 0; i < out.size(); ++i) {
        // The gap comes on top of the line time that sendPaced() adds for each byte.
        if (i > 0 && !waitUntil(Clock::now() + std::chrono::milliseconds(fault.trickleMs)))
            return;
        sendPaced(&out[i], 1);
    }
}

TurnstileSim::Clock::time_point TurnstileSim::arrivalOfNextByte()
{
    if (baud_ <= 0)
        return Clock::now();
    const auto byteTime =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(10.0 / baud_));
    // Bytes read together queue up behind one another: at 9600 baud, with about 1.04 ms a byte,
    // the second of two arrives about 2.08 ms after the read. After a pause the count starts from
    // the present.
    receiveFree_ = std::max(Clock::now(), receiveFree_) + byteTime;
    return receiveFree_;
}

void TurnstileSim::sendPaced(const std::uint8_t *bytes, std::size_t n)
{
    if (baud_ <= 0) {
        writeOut(bytes, n);
        return;
    }
    // Deadlines, not sleeps of a line time each: oversleeping one byte must not
    // delay the ones after it, so a reply takes its line time and no more.
    const auto byteTime =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(10.0 / baud_));
    for (std::size_t i = 0; i < n; ++i) {
        // After an idle spell the line is free and the byte starts now; otherwise it follows the
        // previous one, even across separate calls.
        const auto arrives = std::max(Clock::now(), lineFree_) + byteTime;
        if (!waitUntil(arrives) || !writeOut(bytes + i, 1))
            return;
        lineFree_ = arrives;
    }
}

bool TurnstileSim::waitUntil(Clock::time_point deadline)
{
    for (;;) {
        if (stop_)
            return false;
        const auto left = deadline - Clock::now();
        if (left <= Clock::duration::zero())
            return true;
        // poll() counts whole milliseconds; the last fraction is slept precisely.
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(left).count();
        if (ms == 0) {
            std::this_thread::sleep_until(deadline);
            return !stop_;
        }
        if (!line_->Sleep(static_cast<int>(ms)))
            return false;
    }
}

bool TurnstileSim::writeOut(const std::uint8_t *bytes, std::size_t n)
{
    return line_->Write(bytes, n, Clock::now() + kStuckWrite);
}

} // namespace sim
