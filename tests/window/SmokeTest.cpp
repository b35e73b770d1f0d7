// The built program itself, started on a real X server (Xvfb) in a private config
// folder with every COMn leading nowhere: its main window must come up with the
// caption that asks for a port.
#include "TestEnv.h"

#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#ifdef MORVALIN_BIN

namespace
{

// Runs on the private X server: starts the program, polls the window tree for the
// caption, then ends the program by its own pid. Prints FOUND, DIED (with the
// program's exit status) or TIMEOUT.
const char *const kWatcher = R"sh(
"$MORVALIN" &
pid=$!
i=0
while [ $i -lt 200 ]; do
  if xwininfo -root -tree 2>/dev/null | grep -qF "$CAPTION"; then
    echo FOUND
    kill "$pid"
    wait "$pid"
    exit 0
  fi
  if ! kill -0 "$pid" 2>/dev/null; then
    wait "$pid"
    echo "DIED (exit status $?)"
    exit 1
  fi
  sleep 0.1
  i=$((i + 1))
done
echo TIMEOUT
kill "$pid"
wait "$pid"
exit 1
)sh";

// Starts a private X server on a display number that the server itself picks
// (-displayfd), so that test runs on the same machine never race for one, runs
// the watcher on it and stops the server again.
const char *const kServer = R"sh(
Xvfb -displayfd 1 -screen 0 1024x768x24 -nolisten tcp >"$XDG_CONFIG_HOME/display" 2>/dev/null &
server=$!
i=0
while [ $i -lt 200 ] && ! grep -q '^[0-9]' "$XDG_CONFIG_HOME/display" 2>/dev/null; do
  sleep 0.1
  i=$((i + 1))
done
DISPLAY=:$(head -n 1 "$XDG_CONFIG_HOME/display")
export DISPLAY
sh -c "$WATCHER"
status=$?
kill "$server"
wait "$server"
exit $status
)sh";

TEST(SmokeTest, TheProgramStartsIntoItsMainWindowAskingForAPort)
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("xwininfo")).isEmpty())
        << "xwininfo (x11-utils) is needed to see the window";

    TestConfigDir config;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // A copy of the program elsewhere (the unprivileged run cannot reach every build folder).
    env.insert(QStringLiteral("MORVALIN"),
               qEnvironmentVariable("MORVALIN_BIN", QStringLiteral(MORVALIN_BIN)));
    env.insert(QStringLiteral("CAPTION"), QStringLiteral("Morvalin: Выберите порт!"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("WATCHER"), QString::fromUtf8(kWatcher));

    QProcess run;
    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QStringLiteral("sh"), {QStringLiteral("-c"), QString::fromUtf8(kServer)});
    ASSERT_TRUE(run.waitForStarted(10000));
    if (!run.waitForFinished(60000)) {
        run.kill();
        run.waitForFinished(5000);
        FAIL() << "the X server and watcher did not end";
    }
    const QString output = QString::fromUtf8(run.readAll());
    EXPECT_TRUE(output.contains(QStringLiteral("FOUND"))) << output.toStdString();
    EXPECT_EQ(run.exitCode(), 0) << output.toStdString();
}

} // namespace

#endif
