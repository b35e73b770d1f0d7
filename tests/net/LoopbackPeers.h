#pragma once
// The other ends of a network line for the tests, all on the loopback only: a
// scripted server on a thread, and a real ser2net process in front of a
// simulated controller's pseudo-terminal.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <QTemporaryDir>

#include "Waiting.h"

using Bytes = std::vector<std::uint8_t>;

// A port on 127.0.0.1 that nothing listens on at the moment of the call.
int FreeLoopbackPort();

// A listening socket on 127.0.0.1 whose single connection is handed to a script
// on a thread of its own. The script's socket is closed when the script returns.
class ScriptedServer
{
  public:
    using Script = std::function<void(int fd)>;
    explicit ScriptedServer(Script script);
    ~ScriptedServer(); // waits for the script (each script ends within its own bounds)
    int port() const { return port_; }
    // Waits for the script to end: what it recorded may be read after this.
    void join();

  private:
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
};

// Blocking helpers for scripts and tests, with deadlines.
void SendAll(int fd, const Bytes &bytes);
// Bytes until `n` arrived, the peer closed or `timeout` passed.
Bytes ReceiveCount(int fd, std::size_t n, std::chrono::milliseconds timeout);
// Bytes until `tail` ends what arrived, the peer closed or `timeout` passed.
Bytes ReceiveUntil(int fd, const Bytes &tail, std::chrono::milliseconds timeout);
// True once the peer closed its end within `timeout` (bytes before it dropped).
bool PeerClosed(int fd, std::chrono::milliseconds timeout);

// ser2net serving one device on 127.0.0.1:port, raw or with RFC 2217, in the
// foreground as a child process of the test; stop() ends it by its pid.
// `lowLatency` sets it up as for a request-reply protocol: no wait for more device
// bytes after each one (ser2net's default waits about two character times, to
// fill its packets) and no Nagle's algorithm on its sends.
class Ser2net
{
  public:
    Ser2net(std::string device, bool rfc2217, int port = 0, bool lowLatency = false);
    ~Ser2net();
    Ser2net(const Ser2net &) = delete;
    Ser2net &operator=(const Ser2net &) = delete;

    int port() const { return port_; }
    // Starts the server and returns once it listens (throws if it does not
    // within a few seconds, with its log).
    void start();
    // Kills it (SIGKILL: a device server that goes away) and reaps it.
    void stop();
    bool running() const { return child_.running(); }

  private:
    bool listening();
    std::string device_;
    bool rfc2217_;
    int port_;
    bool lowLatency_;
    QTemporaryDir dir_;
    ChildGuard child_;
    bool exited_ = false;
};
