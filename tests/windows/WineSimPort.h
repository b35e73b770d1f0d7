#pragma once
// A COM port of this Wine prefix that leads to the Linux controller simulator
// on a pseudo-terminal: the simulator is started (Wine runs a Linux program as
// it runs a Windows one) with its line linked as the prefix's dosdevices/comN,
// and it hangs up and ends when its stop file appears, leaving the link leading
// nowhere. Only a port made so is ever opened: Wine takes \\.\COMn without a
// link for /dev/ttyS<n-1>, and /dev/ttyS0 is the system console.
//
// Needs WINEPREFIX (the prefix, a Linux path) and MORVALIN_SIM (the Linux
// simulator program) in the environment.

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QThread>

#include <chrono>

class WineSimPort
{
  public:
    // COM<number> served by a simulator started with `simArguments`.
    explicit WineSimPort(int number, const QStringList &simArguments = {}) : number_(number)
    {
        const QString prefix = qEnvironmentVariable("WINEPREFIX");
        const QString sim = qEnvironmentVariable("MORVALIN_SIM");
        if (prefix.isEmpty() || sim.isEmpty()) {
            problem_ = QStringLiteral("WINEPREFIX and MORVALIN_SIM must name the Wine prefix "
                                      "and the Linux simulator");
            return;
        }
        link_ = prefix + QStringLiteral("/dosdevices/com") + QString::number(number);
        const QString files =
            prefix + QStringLiteral("/drive_c/morvalin-sim-line") + QString::number(number);
        stop_ = files + QStringLiteral(".stop");
        ready_ = files + QStringLiteral(".ready");
        QFile::remove(windowsPath(stop_));
        QFile::remove(windowsPath(ready_));
        QStringList arguments{QStringLiteral("--link-file"),  link_,
                              QStringLiteral("--stop-file"),  stop_,
                              QStringLiteral("--ready-file"), ready_};
        arguments += simArguments;
        // Not on this program's own output: Wine hands a Linux program the
        // caller's standard handles, and what this program writes after the
        // simulator has ended would be lost.
        QProcess simulator;
        simulator.setProgram(windowsPath(sim));
        simulator.setArguments(arguments);
        simulator.setStandardInputFile(QProcess::nullDevice());
        simulator.setStandardOutputFile(QProcess::nullDevice());
        simulator.setStandardErrorFile(windowsPath(files + QStringLiteral(".log")));
        if (!simulator.startDetached()) {
            problem_ = QStringLiteral("the simulator did not start: ") + sim;
            return;
        }
        // The simulator says when its link is in place; a link left by an
        // earlier run may lead anywhere until then.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!QFileInfo::exists(windowsPath(ready_))) {
            if (std::chrono::steady_clock::now() > until) {
                problem_ = QStringLiteral("the simulator made no link at ") + link_;
                return;
            }
            QThread::msleep(20);
        }
    }

    ~WineSimPort() { Retire(); }
    WineSimPort(const WineSimPort &) = delete;
    WineSimPort &operator=(const WineSimPort &) = delete;

    // Ends the simulator: its line hangs up, as an unplugged adapter does, and
    // the port name leads nowhere. Returns once the simulator says so.
    void Retire()
    {
        if (link_.isEmpty() || !ok())
            return;
        QFile stop(windowsPath(stop_));
        if (stop.open(QIODevice::WriteOnly))
            stop.close();
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (QFileInfo::exists(windowsPath(ready_)) && std::chrono::steady_clock::now() < until)
            QThread::msleep(20);
        link_.clear();
    }

    bool ok() const { return problem_.isEmpty(); }
    QString problem() const { return problem_; }
    QString name() const { return QStringLiteral("COM") + QString::number(number_); }
    QString devicePath() const { return QStringLiteral("\\\\.\\") + name(); }

    // A Linux path as Wine shows it to a Windows program.
    static QString windowsPath(const QString &linuxPath)
    {
        return QStringLiteral("Z:") + QDir::toNativeSeparators(linuxPath);
    }

  private:
    int number_;
    QString link_;
    QString stop_;
    QString ready_;
    QString problem_;
};
