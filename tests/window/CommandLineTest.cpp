// The built program's command line, answered on the terminal before any window:
// run without a display, as on a server or over ssh, so that a window that
// opened (or a window system that was asked) would show as a failure.
#include "TestEnv.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#ifdef MORVALIN_BIN

namespace
{

struct ProgramRun {
    int exitCode = -1;
    QProcess::ExitStatus exitStatus = QProcess::CrashExit;
    QString out;
    QString err;
};

class CommandLineTest : public MorvalinTest
{
  protected:
    // The program with `arguments`, no display of any kind and Qt's default
    // window system (xcb), as a technician's shell without one has it.
    ProgramRun run(const QStringList &arguments)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config->path());
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(qEnvironmentVariable("MORVALIN_BIN", QStringLiteral(MORVALIN_BIN)), arguments);
        ProgramRun r;
        if (!p.waitForStarted(10000))
            return r;
        if (!p.waitForFinished(20000)) {
            p.kill();
            p.waitForFinished(5000);
            return r;
        }
        r.exitCode = p.exitCode();
        r.exitStatus = p.exitStatus();
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }
};

TEST_F(CommandLineTest, HelpAndVersionAnswerOnTheTerminalWithoutADisplay)
{
    for (const QString &help : {QStringLiteral("--help"), QStringLiteral("-h")}) {
        const ProgramRun r = run({help});
        EXPECT_EQ(r.exitStatus, QProcess::NormalExit) << help.toStdString();
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.startsWith(QStringLiteral("Usage: "))) << r.out.toStdString();
        EXPECT_TRUE(r.out.contains(QStringLiteral("--version"))) << r.out.toStdString();
        // Qt's own options are taken, but are not this program's to explain
        // (below the usage line, which names the program's own path).
        EXPECT_FALSE(r.out.section(QLatin1Char('\n'), 1).contains(QStringLiteral("platform")))
            << r.out.toStdString();
        EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    }
    // Listed by the help, so it must not start the window either.
    const ProgramRun all = run({QStringLiteral("--help-all")});
    EXPECT_EQ(all.exitStatus, QProcess::NormalExit);
    EXPECT_EQ(all.exitCode, 0) << all.err.toStdString();
    EXPECT_TRUE(all.out.startsWith(QStringLiteral("Usage: "))) << all.out.toStdString();
    EXPECT_TRUE(all.out.contains(QStringLiteral("--lang <ru|en>"))) << all.out.toStdString();
    const ProgramRun v = run({QStringLiteral("--version")});
    EXPECT_EQ(v.exitStatus, QProcess::NormalExit);
    EXPECT_EQ(v.exitCode, 0);
    EXPECT_EQ(v.out, QStringLiteral("morvalin " MORVALIN_VERSION "\n"));
}

TEST_F(CommandLineTest, WithoutADisplayItSaysSoInOneLineAndExitsOne)
{
    QTemporaryDir files;
    const QString set = files.filePath(QStringLiteral("site.mvp"));
    QFile f(set);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("MORVALIN-PARAMETERS 1\n00=116\n");
    f.close();
    // With no argument, and with a file that would be offered once the window is up.
    for (const QStringList &arguments : {QStringList{}, QStringList{set}}) {
        const ProgramRun r = run(arguments);
        EXPECT_EQ(r.exitStatus, QProcess::NormalExit) << "not the abort and its core dump";
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err.count(QLatin1Char('\n')), 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("morvalin: no display")))
            << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
}

TEST_F(CommandLineTest, AnArgumentThatIsNeitherAnOptionNorAReadableFileIsRefused)
{
    QTemporaryDir files;
    struct Case {
        QStringList arguments;
        QString says;
    };
    const Case cases[] = {
        {{QStringLiteral("--bogus")}, QStringLiteral("bogus")},
        {{files.filePath(QStringLiteral("missing.mvp"))}, QStringLiteral("missing.mvp: no such")},
        {{files.path()}, QStringLiteral("not a readable file")},
    };
    for (const Case &c : cases) {
        const ProgramRun r = run(c.arguments);
        EXPECT_EQ(r.exitStatus, QProcess::NormalExit) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(r.exitCode, 2) << c.arguments.join(' ').toStdString();
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("morvalin: "))) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.says)) << r.err.toStdString();
        EXPECT_EQ(r.err.count(QLatin1Char('\n')), 1) << r.err.toStdString();
    }
}

// The language is settled first: --help, the missing display and a wrong
// --lang are said in it, with Qt's own words of the help in Russian too.
TEST_F(CommandLineTest, SpeaksTheChosenLanguageBeforeAnyWindow)
{
    const ProgramRun help =
        run({QStringLiteral("--lang"), QStringLiteral("ru"), QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0) << help.err.toStdString();
    EXPECT_TRUE(help.out.startsWith(QStringLiteral("Использование: "))) << help.out.toStdString();
    EXPECT_TRUE(help.out.contains(QStringLiteral(
        "Сервисная программа для контроллера турникета с электроприводом на линии RS-232.")))
        << help.out.toStdString();
    EXPECT_TRUE(help.out.contains(QStringLiteral("--lang <ru|en>"))) << help.out.toStdString();
    EXPECT_TRUE(help.err.isEmpty()) << help.err.toStdString();

    const ProgramRun window = run({QStringLiteral("--lang=ru")});
    EXPECT_EQ(window.exitCode, 1);
    EXPECT_EQ(window.err, QStringLiteral("morvalin: окно негде показать (DISPLAY не задан); "
                                         "запустите программу в графическом сеансе или см. "
                                         "morvalin --help\n"));

    // A language not offered: said in the locale's, English here.
    const ProgramRun unknown = run({QStringLiteral("--lang"), QStringLiteral("de")});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_EQ(unknown.err, QStringLiteral("morvalin: --lang: unknown language de (ru or en)\n"));
    EXPECT_TRUE(unknown.out.isEmpty());
}

} // namespace

#endif
