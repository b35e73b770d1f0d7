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

// Runs inside xvfb-run: starts the program, polls the window tree for the
// caption, then ends the program by its own pid. Prints FOUND, DIED or TIMEOUT.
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
    echo DIED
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

TEST(SmokeTest, TheProgramStartsIntoItsMainWindowAskingForAPort)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xvfb-run")).isEmpty())
        GTEST_SKIP() << "xvfb-run is not installed";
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

    QProcess run;
    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QStringLiteral("xvfb-run"),
              {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1024x768x24"),
               QStringLiteral("sh"), QStringLiteral("-c"), QString::fromUtf8(kWatcher)});
    ASSERT_TRUE(run.waitForStarted(10000));
    if (!run.waitForFinished(60000)) {
        run.kill();
        run.waitForFinished(5000);
        FAIL() << "xvfb-run did not end";
    }
    const QString output = QString::fromUtf8(run.readAll());
    EXPECT_TRUE(output.contains(QStringLiteral("FOUND"))) << output.toStdString();
    EXPECT_EQ(run.exitCode(), 0) << output.toStdString();
}

} // namespace

#endif
