#pragma once
// A pseudo-terminal whose master side the test holds: what the program writes to
// the slave arrives here, what the test sends here arrives at the program, and
// closing the master hangs the line up as an unplugged adapter does.

#include <QByteArray>
#include <QString>

class PtyPair
{
  public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair &) = delete;
    PtyPair &operator=(const PtyPair &) = delete;

    QString slavePath() const { return slave_; }
    int master() const { return master_; }

    void send(const QByteArray &bytes);
    // Whatever arrives within `ms`, stopping early once `expected` bytes are in.
    QByteArray receive(int expected, int ms = 500);
    void closeMaster();

  private:
    int master_ = -1;
    QString slave_;
};

#include "TestEnv.h" // FindOwnDescriptor
