// A port's state in the same words wherever the technician meets it: the main
// window's status bar, the Site window's row, and the shell tool, in the
// language the locale asks for (see LanguageRun.h). Each state is brought about
// for real: a link that leads nowhere, a terminal another program holds, a node
// that is no terminal, and a line on which what comes back is no reply.
#include "HeldTerminal.h"
#include "LanguageRun.h"
#include "SiteFixture.h"

#include "platform/PortDevice.h"
#include "ui/PortStatus.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTableWidget>

#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace
{

class PortWords : public SiteTest, protected LanguageRun
{
  protected:
    void SetUp() override
    {
        SiteTest::SetUp();
        startLanguage();
    }
    void TearDown() override
    {
        SiteTest::TearDown();
        endLanguage();
    }

    bool russian() const { return language == Language::Russian; }

    // The tool's standard error for `args`, in the locale this run has.
    static QString toolErrors(const QStringList &args) { return tool(args).second; }
    // Its document, the same in every language.
    static QJsonObject toolDocument(const QStringList &args)
    {
        return QJsonDocument::fromJson(tool(QStringList{"--json"} + args).first).object();
    }
    static std::pair<QByteArray, QString> tool(const QStringList &args)
    {
        QProcess p;
        p.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
        p.start(QStringLiteral(MORVALIN_CLI_BIN), args);
        if (!p.waitForFinished(20000)) {
            p.kill();
            p.waitForFinished(2000);
            return {};
        }
        const QByteArray out = p.readAllStandardOutput();
        return {out, QString::fromUtf8(p.readAllStandardError())};
    }
};

struct PortCase {
    const char *name;
    QString port;
    QString words; // in this run's language
};

TEST_F(PortWords, EachStateHasTheSameWordsInTheWindowTheSiteWindowAndTheTool)
{
    const HeldTerminal held;
    ASSERT_TRUE(held.held());
    const QString nowhere = folder.filePath(QStringLiteral("no-such-device"));
    config->linkPort(QStringLiteral("COM5"), nowhere);
    config->linkPort(QStringLiteral("COM6"), held.terminal.path());
    config->linkPort(QStringLiteral("COM7"), QStringLiteral("/dev/null"));
    const QString holder = QString::number(held.holder.pid());
    const std::vector<PortCase> cases = {
        {"missing", QStringLiteral("COM5"),
         russian() ? QStringLiteral("устройство %1 отсутствует").arg(nowhere)
                   : QStringLiteral("the device %1 is missing").arg(nowhere)},
        {"busy", QStringLiteral("COM6"),
         russian() ? QStringLiteral("устройство %1 занято: его держит flock (процесс %2)")
                         .arg(held.terminal.path(), holder)
                   : QStringLiteral("the device %1 is busy: in use by flock (pid %2)")
                         .arg(held.terminal.path(), holder)},
        {"not a terminal", QStringLiteral("COM7"),
         russian() ? QStringLiteral("/dev/null не последовательный порт")
                   : QStringLiteral("/dev/null is not a serial port")},
    };

    createWindows();
    std::vector<std::pair<QString, QString>> turnstiles;
    for (const PortCase &c : cases)
        turnstiles.emplace_back(QString::fromLatin1(c.name), c.port);
    ASSERT_TRUE(openSite(turnstiles));
    ASSERT_TRUE(runAndWait(window->readAllButton()));

    for (std::size_t i = 0; i < cases.size(); ++i) {
        const PortCase &c = cases[i];
        SCOPED_TRACE(c.name);
        const QString notOpen = PortStatus::tr("not open: %1").arg(c.words);
        EXPECT_EQ(link(static_cast<int>(i)), notOpen);

        Form1->Port.ClosePort();
        EXPECT_FALSE(Form1->Port.OpenPort(c.port, TForm2::kModeDefinition));
        EXPECT_TRUE(Form1->LinkStatus()->text().endsWith(QStringLiteral(" · ") + notOpen))
            << Form1->LinkStatus()->text().toStdString();

        EXPECT_EQ(toolErrors({QStringLiteral("--port"), c.port, QStringLiteral("read")}),
                  (russian() ? QStringLiteral("Порт %1 не открыт: %2\n")
                             : QStringLiteral("Port %1 not open: %2\n"))
                      .arg(c.port, c.words));
    }
}

// Bytes that are no reply on an open line (a controller, or another program on
// the line, sending junk before the answer): the designed message stays as it
// is, and the status bar, the Site window and the tool add what to look for.
TEST_F(PortWords, NoReplyOnAnOpenLineSaysAnotherProgramMayBeUsingIt)
{
    const QString shared =
        russian()
            ? QStringLiteral(
                  "возможно, линией пользуется другая программа: пришёл не ответ контроллера")
            : QStringLiteral("another program may be using the line: what came back was no reply");
    const QString atRow =
        russian()
            ? QStringLiteral(
                  "на параметре 00 пришёл не ответ: возможно, линией пользуется другая программа")
            : QStringLiteral("no reply at row 00: another program may be using the line");
    const QString designed = QStringLiteral("Ошибка чтения параметра: 00  Угол инициализации");
    sim->setFault({.noise = true});

    startConnected();
    click(button(1));
    EXPECT_EQ(recorder.messages, QStringList{designed});
    EXPECT_TRUE(Form1->LinkStatus()->text().endsWith(PortStatus::tr("open; %1").arg(shared)))
        << Form1->LinkStatus()->text().toStdString();
    // Once a reply comes through, the line is no longer suspected.
    sim->setFault({});
    recorder.clear();
    click(button(1));
    EXPECT_TRUE(recorder.messages.isEmpty()) << recorder.messages.join(u'\n').toStdString();
    EXPECT_TRUE(Form1->LinkStatus()->text().endsWith(PortStatus::tr("open")));
    Form1->Port.ClosePort();

    sim->setFault({.noise = true});
    ASSERT_TRUE(openSite({{"Lane 1", QStringLiteral("COM1")}}));
    ASSERT_TRUE(runAndWait(window->readAllButton()));
    EXPECT_EQ(against(0), atRow);

    EXPECT_EQ(toolErrors({"--port", "COM1", "read"}), designed + " (" + shared + ")\n");
    EXPECT_EQ(toolDocument({"--port", "COM1", "read"}).value("failure").toString(), "garbage");
}

// Another program with the same line open without a lock, as a terminal
// program, a logger or socat would have it. Whether it takes a reply's bytes
// is a race with us; here it only holds the line, and the controller stays
// silent, so that every run fails alike and the holder is what is looked for.
class SecondReader
{
  public:
    explicit SecondReader(const QString &path)
    {
        const QByteArray native = QFile::encodeName(path);
        const pid_t pid = fork();
        if (pid == 0) {
            alarm(30);
            // None of this process's descriptors go with it: among them is the
            // simulator's end of the line, which would make it the far end.
            for (int inherited = 3; inherited < 4096; ++inherited)
                ::close(inherited);
            const int fd = ::open(native.constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
            if (fd < 0)
                _exit(1);
            for (;;)
                pause();
        }
        child_ = ChildGuard(pid);
        WaitUntil([&] { return !OtherOpenersOf(path).empty(); });
    }
    pid_t pid() const { return child_.pid(); }
    // How /proc names it: this test program's name, which it runs.
    QString name() const
    {
        QFile comm(QStringLiteral("/proc/%1/comm").arg(child_.pid()));
        return comm.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(comm.readAll()).trimmed()
                                              : QString();
    }

  private:
    ChildGuard child_;
};

// Another program reading the same line without a lock (here cat) takes the
// replies: whichever way the exchange fails, the program names it.
TEST_F(PortWords, ASecondProgramWithTheLineOpenIsNamed)
{
    sim->setFault({.silent = true});
    const QString slave = QString::fromStdString(sim->slavePath());
    const auto named = [&](const SecondReader &r) {
        return QStringLiteral("%1 (%2 %3)")
            .arg(r.name(), russian() ? QStringLiteral("процесс") : QStringLiteral("pid"))
            .arg(r.pid());
    };
    const auto sharedBy = [&](const SecondReader &r) {
        return (russian()
                    ? QStringLiteral(
                          "возможно, линией пользуется другая программа: её держит открытой и %1")
                    : QStringLiteral("another program may be using the line: %1 has it open too"))
            .arg(named(r));
    };
    const auto designedFailure = [&](const QString &text) {
        return text.startsWith(QStringLiteral("Нет ответа от турникета!"));
    };

    startConnected();
    {
        const SecondReader reader(slave);
        click(button(1));
        ASSERT_EQ(recorder.messages.size(), 1);
        EXPECT_TRUE(designedFailure(recorder.messages[0])) << recorder.messages[0].toStdString();
        EXPECT_TRUE(
            Form1->LinkStatus()->text().endsWith(PortStatus::tr("open; %1").arg(sharedBy(reader))))
            << Form1->LinkStatus()->text().toStdString();
    }
    Form1->Port.ClosePort();

    {
        const SecondReader reader(slave);
        ASSERT_TRUE(openSite({{"Lane 1", QStringLiteral("COM1")}}));
        ASSERT_TRUE(runAndWait(window->readAllButton()));
        EXPECT_EQ(against(0), (russian() ? QStringLiteral("на параметре 00 не пришёл ответ: линию "
                                                          "держит открытой и %1")
                                         : QStringLiteral("no reply at row 00: %1 has the line "
                                                          "open too"))
                                  .arg(named(reader)));
    }
    {
        const SecondReader reader(slave);
        const QString errors = toolErrors({"--port", "COM1", "read"});
        EXPECT_TRUE(designedFailure(errors)) << errors.toStdString();
        EXPECT_TRUE(errors.endsWith(" (" + sharedBy(reader) + ")\n")) << errors.toStdString();
        const QJsonObject doc = toolDocument({"--port", "COM1", "read"});
        EXPECT_EQ(doc.value("failure").toString(), "no-answer");
        EXPECT_EQ(doc.value("line_shared_with").toArray(),
                  QJsonArray({QJsonObject{{"name", reader.name()}, {"pid", reader.pid()}}}));
    }
}

} // namespace
