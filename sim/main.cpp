// morvalin-sim: a turnstile controller on a pseudo-terminal or a TCP port, for
// the demo and for technicians who want to train without hardware. Prints
// where a program finds it (the slave's path, or tcp://HOST:PORT) as its first
// line and serves until SIGINT or SIGTERM (Ctrl+C on Windows, where it serves a
// TCP port only).

#include "TurnstileSim.h"
#include "platform/ConfigPaths.h"
#include "platform/StopSignals.h"
#include "platform/WaitSet.h"

#include "platform/ConsoleOutput.h"
#include "platform/LanguageChoice.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QTranslator>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <csignal>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#ifndef MORVALIN_VERSION
#define MORVALIN_VERSION "?"
#endif

namespace
{

// Words of the simulator's own; the language is chosen as the program's is.
struct Words {
    Q_DECLARE_TR_FUNCTIONS(morvalin_sim)
};

QString usage()
{
    //: The option names (--tcp, --link, ...) and "B", "M", "R", "S", "?" stay as they
    //: are; the placeholders (HOST, PORT, PATH, MS, SECONDS) may be translated, with the
    //: descriptions kept in one column
    return Words::tr(
        "usage: morvalin-sim [options]\n"
        "  --tcp HOST:PORT    serve a TCP port (HOST numeric, e.g. 127.0.0.1; PORT 0: any\n"
        "                     free one) instead of a pseudo-terminal: a program connects\n"
        "                     to tcp://HOST:PORT; the only line on Windows\n"
        "  --link-com1        point the port name COM1 at the simulator\n"
        "  --link COMn        point the port name COMn at the simulator\n"
        "  --link-file PATH   make PATH a link to the simulator's line (a Wine prefix's\n"
        "                     dosdevices/comN), leading nowhere once the simulator ends\n"
        "  --stop-file PATH   end (hang up) once PATH exists, for a caller that cannot\n"
        "                     send a signal (a Windows program under Wine)\n"
        "  --ready-file PATH  write the line's path to PATH once it is linked, for a\n"
        "                     caller that cannot read this program's output; removed\n"
        "                     again as the simulator ends\n"
        "  --pace             send at the line rate of --baud (default 9600)\n"
        "  --baud N           line rate for pacing; implies --pace\n"
        "  --log              log every received command to stderr\n"
        "  --angle N          hold the bar still at angle N (0..255)\n"
        "  --lang ru|en       the language of this program's words (default: the locale's)\n"
        "the moving bar (without --angle, at rest at parameter 00's angle):\n"
        "  --passages SECONDS someone passes SECONDS (1..250) after each entry or exit\n"
        "                     permission, unless it lapses first (parameter 11)\n"
        "  --walk             someone passes every 4 s by themselves, entry and exit in turn\n"
        "  --stuck            the bar never moves, held at parameter 00's angle\n"
        "with the pass test's values in parameters 03 and 04 (03 above 04) every permission\n"
        "drives the bar through a passage and back by itself\n"
        "misbehaviour, for every command:\n"
        "  --silent           answer nothing\n"
        "  --late MS          wait MS milliseconds before the first reply byte\n"
        "  --trickle MS       wait MS milliseconds before every further reply byte\n"
        "  --wrong-echo       answer \"R\" with \"S\" and the reverse, others with \"?\"\n"
        "  --status N         refuse reads and writes with status byte N (1..255)\n"
        "  --noise            send junk bytes before every reply\n"
        "  --reply-bytes N    send only the first N bytes of every reply\n"
        "  --hang-up-after N  answer N commands, then hang up at the next one\n"
        "  --hang-up-on-save  hang up on receiving \"M\", before saving\n"
        "  --eeprom-refuses   \"M\" leaves the EEPROM as it was\n"
        "misbehaviour of the readiness poll \"B\" alone:\n"
        "  --late-ready MS    wait MS milliseconds before answering \"B\"\n"
        "  --help, --version\n");
}

// One line of the simulator's own on `to`, in UTF-8 as every text is written.
void say(std::FILE *to, const QString &text)
{
    std::fputs(qUtf8Printable(QStringLiteral("morvalin-sim: %1\n").arg(text)), to);
}

// What the system names a file by, for a message.
QString shown(const std::string &path)
{
    return QFile::decodeName(QByteArray::fromStdString(path));
}

struct Options {
    std::optional<std::string> tcpHost;
    int tcpPort = 0;
    std::optional<std::string> link;
    std::optional<std::string> linkFile;
    std::optional<std::string> stopFile;
    std::optional<std::string> readyFile;
    int baud = 9600;
    bool pace = false;
    bool log = false;
    std::uint8_t angle = 0;
    bool angleGiven = false;
    std::optional<int> passages;
    bool walk = false;
    bool stuck = false;
    std::optional<int> lateReady;
    sim::Fault fault;
    int hangUpAfter = -1;
    bool hangUpOnSave = false;
    bool eepromRefuses = false;
};

// A whole decimal number within [low, high], or nothing.
std::optional<int> number(const char *text, int low, int high)
{
    int value = 0;
    const char *end = text + std::strlen(text);
    const auto [ptr, ec] = std::from_chars(text, end, value);
    if (ec != std::errc() || ptr != end || ptr == text || value < low || value > high)
        return std::nullopt;
    return value;
}

// Only "COM" and a port number: the name becomes a file name in the ports folder,
// so nothing that could climb out of it is accepted.
bool validPortName(const std::string &name)
{
    if (name.size() < 4 || name.compare(0, 3, "COM") != 0 || name[3] == '0')
        return false;
    return number(name.c_str() + 3, 1, 255).has_value();
}

// `argv` holds the arguments alone, --lang already taken out.
std::optional<Options> parse(const std::vector<std::string> &argv)
{
    Options o;
    const int argc = static_cast<int>(argv.size());
    for (int i = 0; i < argc; ++i) {
        const std::string_view arg = argv[i];
        auto value = [&](int low, int high) -> std::optional<int> {
            if (i + 1 >= argc) {
                //: %1 is an option, e.g. --baud
                say(stderr, Words::tr("%1 needs a value").arg(shown(argv[i])));
                return std::nullopt;
            }
            auto v = number(argv[++i].c_str(), low, high);
            if (!v)
                //: %1 is an option, %2 what followed it, %3 and %4 the limits
                say(stderr, Words::tr("%1: %2 is not a number from %3 to %4")
                                .arg(shown(argv[i - 1]), shown(argv[i]))
                                .arg(low)
                                .arg(high));
            return v;
        };
        std::optional<int> v;
        if (arg == "--tcp") {
            const std::string text = i + 1 < argc ? argv[i + 1] : std::string();
            const std::size_t colon = text.rfind(':');
            const auto port = colon == std::string::npos
                                  ? std::nullopt
                                  : number(text.c_str() + colon + 1, 0, 65535);
            if (!port || colon == 0) {
                say(stderr, Words::tr("--tcp needs HOST:PORT, e.g. 127.0.0.1:4001"));
                return std::nullopt;
            }
            o.tcpHost = text.substr(0, colon);
            o.tcpPort = *port;
            ++i;
        } else if (arg == "--link-com1") {
            o.link = "COM1";
        } else if (arg == "--link") {
            if (i + 1 >= argc || !validPortName(argv[i + 1])) {
                say(stderr, Words::tr("--link needs a port name COM1, COM2, ..."));
                return std::nullopt;
            }
            o.link = argv[++i];
        } else if (arg == "--link-file") {
            if (i + 1 >= argc || argv[i + 1][0] != '/') {
                //: %1 is an option, e.g. --link-file
                say(stderr,
                    Words::tr("%1 needs an absolute path").arg(QLatin1StringView("--link-file")));
                return std::nullopt;
            }
            o.linkFile = argv[++i];
        } else if (arg == "--stop-file") {
            if (i + 1 >= argc || argv[i + 1][0] != '/') {
                //: %1 is an option, e.g. --link-file
                say(stderr,
                    Words::tr("%1 needs an absolute path").arg(QLatin1StringView("--stop-file")));
                return std::nullopt;
            }
            o.stopFile = argv[++i];
        } else if (arg == "--ready-file") {
            if (i + 1 >= argc || argv[i + 1][0] != '/') {
                //: %1 is an option, e.g. --link-file
                say(stderr,
                    Words::tr("%1 needs an absolute path").arg(QLatin1StringView("--ready-file")));
                return std::nullopt;
            }
            o.readyFile = argv[++i];
        } else if (arg == "--pace") {
            o.pace = true;
        } else if (arg == "--baud") {
            if (!(v = value(50, 4000000)))
                return std::nullopt;
            o.baud = *v;
            o.pace = true;
        } else if (arg == "--log") {
            o.log = true;
        } else if (arg == "--angle") {
            if (!(v = value(0, 255)))
                return std::nullopt;
            o.angle = static_cast<std::uint8_t>(*v);
            o.angleGiven = true;
        } else if (arg == "--passages") {
            if (!(v = value(1, 250)))
                return std::nullopt;
            o.passages = *v;
        } else if (arg == "--walk") {
            o.walk = true;
        } else if (arg == "--stuck") {
            o.stuck = true;
        } else if (arg == "--late-ready") {
            if (!(v = value(0, 600000)))
                return std::nullopt;
            o.lateReady = *v;
        } else if (arg == "--silent") {
            o.fault.silent = true;
        } else if (arg == "--late") {
            if (!(v = value(0, 600000)))
                return std::nullopt;
            o.fault.lateMs = *v;
        } else if (arg == "--trickle") {
            if (!(v = value(0, 600000)))
                return std::nullopt;
            o.fault.trickleMs = *v;
        } else if (arg == "--wrong-echo") {
            o.fault.wrongEcho = true;
        } else if (arg == "--status") {
            if (!(v = value(1, 255)))
                return std::nullopt;
            o.fault.status = static_cast<std::uint8_t>(*v);
        } else if (arg == "--noise") {
            o.fault.noise = true;
        } else if (arg == "--reply-bytes") {
            if (!(v = value(0, 3)))
                return std::nullopt;
            o.fault.replyBytes = *v;
        } else if (arg == "--hang-up-after") {
            if (!(v = value(0, 1000000)))
                return std::nullopt;
            o.hangUpAfter = *v;
        } else if (arg == "--hang-up-on-save") {
            o.hangUpOnSave = true;
        } else if (arg == "--eeprom-refuses") {
            o.eepromRefuses = true;
        } else if (arg == "--version") {
            std::printf("morvalin-sim %s\n", MORVALIN_VERSION);
            std::exit(0);
        } else if (arg == "--help" || arg == "-h") {
            std::fputs(qUtf8Printable(usage()), stdout);
            std::exit(0);
        } else {
            //: %1 is what the user typed
            say(stderr, Words::tr("unknown option %1").arg(shown(argv[i])));
            std::fputs(qUtf8Printable(usage()), stderr);
            return std::nullopt;
        }
    }
    if (o.stuck && (o.angleGiven || o.passages || o.walk)) {
        say(stderr, Words::tr("--stuck holds the bar at parameter 00's angle; it cannot go "
                              "with --angle, --passages or --walk"));
        return std::nullopt;
    }
#ifdef _WIN32
    if (!o.tcpHost || o.link || o.linkFile || o.stopFile || o.readyFile) {
        say(stderr, Words::tr("on Windows the simulator serves a TCP port only "
                              "(--tcp 127.0.0.1:PORT), and links no port name"));
        return std::nullopt;
    }
#endif
    if (o.angleGiven && (o.passages || o.walk)) {
        say(stderr, Words::tr("--angle holds the bar still; it cannot go with --passages or "
                              "--walk"));
        return std::nullopt;
    }
    return o;
}

// Someone walks through this long after the bar has come to rest.
constexpr std::chrono::seconds kWalkEvery{4};

#ifndef _WIN32
// The same folder the program reads its port links from, made as the program
// makes it (0700).
std::string portsFolder()
{
    const QString folder = MorvalinConfigDir() + QStringLiteral("/ports");
    if (!MakePrivateFolder(folder)) {
        const int error = errno;
        //: %1 is a folder path, %2 the system's reason
        say(stderr, Words::tr("cannot make the ports folder %1: %2")
                        .arg(folder, QString::fromLocal8Bit(std::strerror(error))));
        return {};
    }
    return QFile::encodeName(folder).toStdString();
}

// Points `link` at `target`, replacing an earlier link in one step so that the
// program never finds the name missing. Anything there that is not a link is
// someone else's file and stays.
bool placeLink(const std::string &link, const std::string &target)
{
    struct stat st {
    };
    if (::lstat(link.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
        //: %1 is a file path
        say(stderr, Words::tr("%1 exists and is not a link; left alone").arg(shown(link)));
        return false;
    }
    const std::string temp = link + ".sim-" + std::to_string(::getpid());
    ::unlink(temp.c_str());
    if (::symlink(target.c_str(), temp.c_str()) != 0 || ::rename(temp.c_str(), link.c_str()) != 0) {
        const int error = errno;
        //: %1 is a file path, %2 the system's reason
        say(stderr, Words::tr("cannot link %1: %2")
                        .arg(shown(link), QString::fromLocal8Bit(std::strerror(error))));
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

// A path that never names a device ("/nonexistent" is the home of system users
// and is not made).
constexpr char kEndedTarget[] = "/nonexistent/morvalin-sim-ended";

// Leaves the name leading nowhere, only while it still leads to our slave (another
// simulator or the technician may have taken the name over meanwhile). Removing
// the link would let the program fall back onto /dev/ttyS<n-1>, which may be the
// system console; keeping it would point at a pseudo-terminal number that the
// next terminal window reuses.
void retireLink(const std::string &link, const std::string &target)
{
    char buffer[4096];
    const ssize_t n = ::readlink(link.c_str(), buffer, sizeof buffer);
    if (n > 0 && std::string(buffer, static_cast<std::size_t>(n)) == target)
        placeLink(link, kEndedTarget);
}

// Writes `text` to `path` whole or not at all: the reader may look at any moment.
bool writeWhole(const std::string &path, const std::string &text)
{
    const std::string temp = path + ".part";
    std::FILE *file = std::fopen(temp.c_str(), "w");
    if (!file)
        return false;
    const bool written = std::fputs(text.c_str(), file) >= 0;
    if (std::fclose(file) != 0 || !written || ::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

#endif

void logLine(const std::string &command)
{
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    const long ms =
        static_cast<long>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    tm local{};
#ifdef _WIN32
    localtime_s(&local, &seconds);
#else
    ::localtime_r(&seconds, &local);
#endif
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%H:%M:%S", &local);
    std::fprintf(stderr, "%s.%03ld %s\n", stamp, ms, command.c_str());
}

} // namespace

int main(int argc, char **argv)
{
    PrepareConsoleOutput();
    // The translations need the application object; its setlocale leaves the
    // numbers we parse and print alone (from_chars, %d).
    const QCoreApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments().mid(1);
    const LanguageChoice choice = ChooseLanguage(arguments, QLocale::system().uiLanguages());
    QTranslator translation;
    // Built in, from the programs' own translations; English needs none.
    if (choice.language != Language::English &&
        translation.load(
            QStringLiteral(":/i18n/morvalin_%1.qm").arg(LanguageCode(choice.language))))
        QCoreApplication::installTranslator(&translation);
    if (choice.bad) {
        // The program's own words for it (the same entries of the translation).
        say(stderr,
            choice.badValue.isEmpty()
                ? QCoreApplication::translate("Language", "--lang needs a language: ru or en")
                //: %1 is what the user typed after --lang
                : QCoreApplication::translate("Language", "--lang: unknown language %1 (ru or en)")
                      .arg(choice.badValue));
        return 2;
    }
    std::vector<std::string> words;
    for (const QString &argument : std::as_const(arguments))
        words.push_back(QFile::encodeName(argument).toStdString());
    const auto options = parse(words);
    if (!options)
        return 2;

#ifndef _WIN32
    // Blocked before the serving thread starts, so that the signals reach only
    // sigwait below and the shutdown runs in plain code, not in a handler.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
#endif

    try {
        sim::TurnstileSim controller(options->tcpHost
                                         ? sim::OpenTcpLine(*options->tcpHost, options->tcpPort)
                                         : sim::OpenPtyLine(),
                                     options->pace ? options->baud : 0);
        controller.setAngle(options->angle);
        // Without --angle the bar rests where parameter 00 says, as a mounted one
        // does, ready for a passage.
        if (!options->angleGiven && !options->stuck) {
            sim::TurnstileSim::BarMotion motion;
            if (options->passages)
                motion.passageAfter = std::chrono::seconds(*options->passages);
            if (options->walk)
                motion.walkEvery = kWalkEvery;
            controller.setBarMotion(motion);
        }
        if (options->stuck)
            controller.setStuck(true);
        controller.setFault(options->fault);
        if (options->lateReady) {
            sim::Fault late = options->fault;
            late.lateMs = *options->lateReady;
            controller.setReadyFault(late);
        }
        if (options->hangUpAfter >= 0)
            controller.hangUpAtCommand(options->hangUpAfter + 1);
        controller.setHangUpOnSave(options->hangUpOnSave);
        controller.setEepromRefuses(options->eepromRefuses);
        if (options->log)
            controller.setLog(logLine);

#ifdef _WIN32
        std::printf("%s\n", controller.slavePath().c_str());
        std::fflush(stdout);
        // Ctrl+C, Ctrl+Break or closing the console ends it.
        WakeEvent stop;
        InstallStopSignals(stop);
        WaitSet wait;
        do {
            wait.Clear();
            wait.AddEvent(stop, 0);
        } while (wait.Wait().kind != WaitResult::Kind::Ready);
#else
        std::string link;
        if (options->link) {
            const std::string folder = portsFolder();
            if (folder.empty())
                return 1;
            link = folder + "/" + *options->link;
            if (!placeLink(link, controller.slavePath()))
                return 1;
        }

        if (options->linkFile) {
            // Wine opens a COM port's device without O_NOCTTY, and each of its
            // processes leads a session of its own: the line would become that
            // program's controlling terminal, and the hang-up as this simulator
            // ends would kill it (SIGHUP) instead of showing as a failed read, as
            // an unplugged adapter does. Holding the line as our own controlling
            // terminal keeps it from becoming theirs. (A simulator that Wine
            // started leads a session already; setsid then fails, harmlessly.)
            ::setsid();
            ::open(controller.slavePath().c_str(), O_RDWR | O_CLOEXEC);
            if (!placeLink(*options->linkFile, controller.slavePath()))
                return 1;
        }

        std::printf("%s\n", controller.slavePath().c_str());
        std::fflush(stdout);
        if (options->readyFile && !writeWhole(*options->readyFile, controller.slavePath() + "\n")) {
            //: %1 is a file path
            say(stderr, Words::tr("cannot write %1").arg(shown(*options->readyFile)));
            return 1;
        }
        if (!link.empty())
            std::fprintf(stderr, "morvalin-sim: %s -> %s\n", link.c_str(),
                         controller.slavePath().c_str());

        if (options->stopFile) {
            const timespec every{0, 50 * 1000 * 1000};
            struct stat st {
            };
            while (sigtimedwait(&stopSignals, nullptr, &every) < 0 &&
                   ::stat(options->stopFile->c_str(), &st) != 0) {
            }
            ::unlink(options->stopFile->c_str());
        } else {
            int signal = 0;
            while (sigwait(&stopSignals, &signal) != 0) {
            }
        }
        if (!link.empty())
            retireLink(link, controller.slavePath());
        // The name stays linked, to nothing: Wine would take an unlinked COMn for
        // /dev/ttyS<n-1>.
        if (options->linkFile)
            retireLink(*options->linkFile, controller.slavePath());
        if (options->readyFile)
            ::unlink(options->readyFile->c_str());
#endif
    } catch (const std::exception &e) {
        //: %1 is the system's own words, e.g. "bind/listen: Address already in use"
        say(stderr, Words::tr("cannot start: %1").arg(QString::fromLocal8Bit(e.what())));
        return 1;
    }
    return 0;
}
