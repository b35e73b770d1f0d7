/*
 * Opens a pseudo-terminal and carries bytes through its master side. The constructor makes the
 * master non-blocking, so send() throws when the line takes no more, and receive() waits in
 * poll(). closeMaster() hangs up early; the destructor calls it again.
 */
#include "PtyPair.h"

#include <QFile>

#include <chrono>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

PtyPair::PtyPair()
{
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
        throw std::runtime_error("cannot open a pseudo-terminal");
    const int flags = fcntl(master_, F_GETFL);
    fcntl(master_, F_SETFL, flags | O_NONBLOCK);
    slave_ = QString::fromLocal8Bit(ptsname(master_));
}

PtyPair::~PtyPair()
{
    closeMaster();
}

void PtyPair::send(const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(master_, bytes.constData() + done, bytes.size() - done);
        if (n <= 0)
            throw std::runtime_error("cannot write to the pseudo-terminal master");
        done += n;
    }
}

QByteArray PtyPair::receive(int expected, int ms)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    QByteArray got;
    while (got.size() < expected) {
        // The time left is worked out anew each round, so bytes that trickle in cannot stretch the
        // wait beyond ms in all.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            break;
        pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0)
            break;
        char buf[256];
        const ssize_t n = read(master_, buf, sizeof buf);
        if (n <= 0)
            break;
        got.append(buf, n);
    }
    return got;
}

void PtyPair::closeMaster()
{
    if (master_ >= 0)
        close(master_);
    // -1 marks it closed, so the destructor does not close a descriptor number that may have been
    // reused.
    master_ = -1;
}
