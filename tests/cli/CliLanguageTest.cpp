// morvalin-cli in each language: the locale as Qt reads it (LANGUAGE, then
// LC_ALL, LC_MESSAGES and LANG) or --lang chooses; the help and the errors are
// said in it, word for word; the JSON is the same in both.

#include "LocaleRun.h"
#include "TestEnv.h"
#include "TurnstileSim.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <locale.h>
#include <ostream>

// Readable failures: QString as its text (defined beside the other tool tests).
void PrintTo(const QString &text, std::ostream *os);

namespace
{

using Output = LocaleRunOutput;

// The tool with the locale variables set as given and every other one cleared.
Output runWith(const QStringList &locale, const QStringList &args)
{
    // MORVALIN_CLI_BIN has to expand to a string literal, because QStringLiteral builds its text
    // at compile time; a variable or a path worked out at run time would not compile here.
    return RunInLocale(QStringLiteral(MORVALIN_CLI_BIN), locale, args);
}

// The compiler joins the pieces into one text, so a break in the source is no break in the output:
// only \n ends a line. "(the RAM is written again if the EEPROM did not take " and "them);\n" are
// one printed line. The test compares the whole text, so a changed space or column in the tool's
// help has to be made here too.
const char kEnglishHelp[] =
    "usage: morvalin-cli [--port NAME]... [--baud N] [--gate] [--json] [--trace FILE] "
    "[--lang ru|en] COMMAND [ARGS]\n"
    "       morvalin-cli --site FILE [--only NAME]... [--json] [--trace FILE] "
    "[--lang ru|en] COMMAND [ARGS]\n"
    "\n"
    "commands:\n"
    "  read [-o FILE]                   read rows 00-15 (and 16-18 with --gate); print them;\n"
    "                                   -o saves them as a parameter set file (with --site:\n"
    "                                   -o FOLDER, one file per turnstile, named after it)\n"
    "  write [--verify] [--save [--verify-eeprom]] [--force] FILE | NN=VALUE...\n"
    "                                   check every value first, then write the rows in order;\n"
    "                                   --verify reads them back, --save then sends \"M\";\n"
    "                                   --verify-eeprom then sends \"L\" and reads them again\n"
    "                                   (the RAM is written again if the EEPROM did not take "
    "them);\n"
    "                                   a file's values outside their rows' ranges only with\n"
    "                                   --force\n"
    "  verify FILE | NN=VALUE...        read the rows named and list the differences\n"
    "  save-eeprom                      \"M\": RAM to EEPROM\n"
    "  load-eeprom                      \"L\": EEPROM to RAM\n"
    "  angle [--watch] [--interval MS]  \"A\" once, or every MS ms (default 1000) until "
    "interrupted\n"
    "  ports                            each COMn link and where it leads, and the serial devices\n"
    "\n"
    "commissioning (one turnstile: one --port, or --site with one --only):\n"
    "  teach ROW [--yes] [--force]      \"A\" and write the bar's angle to the angle row ROW\n"
    "                                   (00-08, 12, 14, 15), then read it back; asks first\n"
    "                                   unless --yes; an angle outside the row's range only\n"
    "                                   with --force\n"
    "  test-cycle --passes N [--period S]\n"
    "                                   the pass test: rows 03 and 04 set to 123 and 117, N\n"
    "                                   permissions \"C1\", \"C2\"... one every S seconds\n"
    "                                   (default 10), each pass measured, then \"B\" until ready\n"
    "                                   and rows 03 and 04 put back; interrupted, it still\n"
    "                                   puts them back\n"
    "  restore [--yes]                  put back rows 03 and 04 that a pass test left\n"
    "  report -o FILE.pdf|FILE.html|FILE.csv\n"
    "                                   the visit report of this turnstile: its rows, and\n"
    "                                   today's teach-ins and pass tests\n"
    "\n"
    "site commands (with --site; read, write, verify, save-eeprom, load-eeprom and angle run\n"
    "on every turnstile of the site at once):\n"
    "  check                            read each turnstile and compare it with its template;\n"
    "                                   list the differences\n"
    "  apply [--save [--verify-eeprom]] [--dry-run] [--force] [--report FILE]\n"
    "                                   write to each turnstile the rows that differ from its\n"
    "                                   template and read them back; --save then sends \"M\" to\n"
    "                                   each turnstile whose rows all read back as written;\n"
    "                                   --dry-run only reads and lists what would be written;\n"
    "                                   a template's values outside their rows' ranges only\n"
    "                                   with --force;\n"
    "                                   --report also writes the visit report of the apply\n"
    "  report -o FILE.pdf|FILE.html|FILE.csv\n"
    "                                   read each turnstile and write the visit report\n"
    "  turnstiles                       list the turnstiles as this program reads the site:\n"
    "                                   name, port, rate, gate, template, note; sends nothing\n"
    "\n"
    "options:\n"
    "  --port NAME    COM1, any COMn, or a device path; repeat to run on several lines at once\n"
    "                 (default: the port stored by the window)\n"
    "  --baud N       line rate instead of the stored one (default 9600)\n"
    "  --gate         include the gate rows 16-18\n"
    "  --site FILE    every turnstile of a site file (.mvsite): its ports, rates and gates;\n"
    "                 not with --port, --baud or --gate\n"
    "  --only NAME    only the turnstile of that name; repeat for several\n"
    "  --json         one JSON document per port (with --site: per turnstile) on standard output\n"
    "  --trace FILE   write every byte sent and received to FILE (\"-\": standard error)\n"
    "  --lang ru|en   the language of the messages (default: the locale's)\n"
    "  --help, --version\n"
    "\n"
    "exit status: 0 done; 1 the controller did not answer or refused, or interrupted;\n"
    "2 usage, file or value error (nothing sent); 3 the port could not be opened;\n"
    "4 differences (verify, check, apply --dry-run, a row read back other than written).\n"
    "With several ports or turnstiles the worst status wins: 2, then 3, 1, 4.\n";

// These are UTF-8 bytes in a narrow literal, so they have to go through QString::fromUtf8 before a
// comparison. The lines are not wrapped as in the English text ("ports" takes two lines here and
// one there), so the two texts cannot be matched line by line. Command names, option names and the
// quoted controller commands stay as they are typed; placeholders such as FILE and NAME are
// translated, while ROW, N, MS and S are not.
const char kRussianHelp[] =
    "вызов: morvalin-cli [--port ИМЯ]... [--baud N] [--gate] [--json] [--trace ФАЙЛ] "
    "[--lang ru|en] КОМАНДА [АРГУМЕНТЫ]\n"
    "       morvalin-cli --site ФАЙЛ [--only ИМЯ]... [--json] [--trace ФАЙЛ] "
    "[--lang ru|en] КОМАНДА [АРГУМЕНТЫ]\n"
    "\n"
    "команды:\n"
    "  read [-o ФАЙЛ]                   прочитать параметры 00-15 (и 16-18 с --gate) и вывести "
    "их;\n"
    "                                   -o сохраняет их в файл набора параметров (с --site:\n"
    "                                   -o ПАПКА, по файлу на турникет, с его именем)\n"
    "  write [--verify] [--save [--verify-eeprom]] [--force] ФАЙЛ | NN=ЗНАЧЕНИЕ...\n"
    "                                   сначала проверить все значения, затем записать\n"
    "                                   параметры по порядку; --verify читает их обратно,\n"
    "                                   --save затем посылает \"M\"; --verify-eeprom затем\n"
    "                                   посылает \"L\" и читает их снова (если EEPROM их не\n"
    "                                   приняла, они записываются в RAM снова); значения из файла "
    "вне\n"
    "                                   диапазонов параметров записываются только с --force\n"
    "  verify ФАЙЛ | NN=ЗНАЧЕНИЕ...     прочитать указанные параметры и показать различия\n"
    "  save-eeprom                      \"M\": из RAM в EEPROM\n"
    "  load-eeprom                      \"L\": из EEPROM в RAM\n"
    "  angle [--watch] [--interval MS]  \"A\" один раз или каждые MS мс (по умолчанию 1000),\n"
    "                                   пока не прервут\n"
    "  ports                            ссылки COMn и куда они ведут, и последовательные\n"
    "                                   устройства\n"
    "\n"
    "ввод в эксплуатацию (один турникет: один --port или --site с одним --only):\n"
    "  teach ROW [--yes] [--force]      \"A\" и записать угол бруса в угловой параметр ROW\n"
    "                                   (00-08, 12, 14, 15), затем прочитать его обратно;\n"
    "                                   без --yes сначала спрашивает; угол вне диапазона\n"
    "                                   параметра записывается только с --force\n"
    "  test-cycle --passes N [--period S]\n"
    "                                   тест проходов: параметры 03 и 04 получают 123 и 117,\n"
    "                                   N разрешений \"C1\", \"C2\"... каждые S секунд\n"
    "                                   (по умолчанию 10), каждый проход измеряется, затем \"B\",\n"
    "                                   пока турникет не готов, и параметры 03 и 04\n"
    "                                   возвращаются; прерванный, он всё равно их возвращает\n"
    "  restore [--yes]                  вернуть параметры 03 и 04, оставленные тестом проходов\n"
    "  report -o ФАЙЛ.pdf|ФАЙЛ.html|ФАЙЛ.csv\n"
    "                                   отчёт о выезде по этому турникету: его параметры\n"
    "                                   и сегодняшние обучения и тесты проходов\n"
    "\n"
    "команды объекта (с --site; read, write, verify, save-eeprom, load-eeprom и angle\n"
    "выполняются на всех турникетах объекта сразу):\n"
    "  check                            прочитать каждый турникет и сравнить с его шаблоном;\n"
    "                                   показать различия\n"
    "  apply [--save [--verify-eeprom]] [--dry-run] [--force] [--report ФАЙЛ]\n"
    "                                   записать в каждый турникет параметры, которые\n"
    "                                   отличаются от его шаблона, и прочитать их обратно;\n"
    "                                   --save затем посылает \"M\" каждому турникету, у которого\n"
    "                                   все параметры прочитались такими, как записаны;\n"
    "                                   --dry-run только читает и показывает, что было бы\n"
    "                                   записано; значения шаблона вне диапазонов параметров\n"
    "                                   записываются только с --force;\n"
    "                                   --report также сохраняет отчёт о выезде\n"
    "  report -o ФАЙЛ.pdf|ФАЙЛ.html|ФАЙЛ.csv\n"
    "                                   прочитать каждый турникет и сохранить отчёт о выезде\n"
    "  turnstiles                       перечислить турникеты так, как программа читает объект:\n"
    "                                   имя, порт, скорость, калитка, шаблон, примечание; ничего\n"
    "                                   не передаёт\n"
    "\n"
    "ключи:\n"
    "  --port ИМЯ     COM1, любой COMn или путь к устройству; повторите, чтобы работать\n"
    "                 на нескольких линиях сразу (по умолчанию: порт, сохранённый окном)\n"
    "  --baud N       скорость линии вместо сохранённой (по умолчанию 9600)\n"
    "  --gate         включить параметры калитки 16-18\n"
    "  --site ФАЙЛ    все турникеты файла объекта (.mvsite): их порты, скорости и калитки;\n"
    "                 не вместе с --port, --baud или --gate\n"
    "  --only ИМЯ     только турникет с этим именем; повторите для нескольких\n"
    "  --json         по документу JSON на порт (с --site: на турникет) в стандартный вывод\n"
    "  --trace ФАЙЛ   записывать каждый переданный и принятый байт в ФАЙЛ\n"
    "                 (\"-\": в стандартный поток ошибок)\n"
    "  --lang ru|en   язык сообщений (по умолчанию: по локали)\n"
    "  --help, --version\n"
    "\n"
    "код завершения: 0 готово; 1 турникет не ответил или отказал, либо команда прервана;\n"
    "2 ошибка вызова, файла или значения (ничего не передано); 3 порт не удалось открыть;\n"
    "4 различия (verify, check, apply --dry-run, параметр прочитан не таким, как записан).\n"
    "При нескольких портах или турникетах итог — худший из кодов: 2, затем 3, 1, 4.\n";

// Both lines are expected on standard error, the last newline included. --fast stands for an
// option that the help does not list.
const QString kEnglishError =
    QStringLiteral("morvalin-cli: unknown option --fast\nTry 'morvalin-cli --help'.\n");
// The option is repeated as it was typed; the words around it are what changes with the language.
const QString kRussianError =
    QStringLiteral("morvalin-cli: неизвестный ключ --fast\nПодробнее: morvalin-cli --help\n");

// The fixture adds no members or set-up to MorvalinTest. It gives these tests a suite name of
// their own and serves as the base of CliLocale, so the plain and the parameterized tests run in
// the same surroundings.
class CliLanguage : public MorvalinTest
{
};

// Help is an answer and not an error: it goes to standard output with status 0 and leaves standard
// error empty, in both languages.
TEST_F(CliLanguage, HelpInEachLanguage)
{
    // No --lang is given in either run, so the locale alone decides; the C locale means English.
    const Output english = runWith({"LANG=C"}, {"--help"});
    EXPECT_EQ(english.status, 0);
    EXPECT_EQ(english.out, QString::fromUtf8(kEnglishHelp));
    EXPECT_EQ(english.err, QString());

    // The same arguments again, with nothing but LANG changed, so a difference in the output can
    // come only from the locale.
    const Output russian = runWith({"LANG=ru_RU.UTF-8"}, {"--help"});
    EXPECT_EQ(russian.status, 0);
    EXPECT_EQ(russian.out, QString::fromUtf8(kRussianHelp));
    EXPECT_EQ(russian.err, QString());
}

// One row of the table below: the surroundings the tool is started in and the language its error
// must then have.
struct LocaleCase {
    // Becomes the last part of the test's name, so it has to be unique in the table and made of
    // letters, digits and underscores, or GoogleTest rejects it.
    const char *name;
    // VARIABLE=value entries. An empty list starts the tool with no locale variable at all.
    QStringList locale;
    // Arguments placed before the command; empty when the locale alone is to decide.
    QStringList options;
    // Selects the expected text in the test: kRussianError when true, kEnglishError when false.
    bool russian;
};

// Without this overload GoogleTest would print a failing parameter as a dump of its bytes. It is
// found by argument-dependent lookup, so it has to stay in the same namespace as LocaleCase.
void PrintTo(const LocaleCase &c, std::ostream *os)
{
    *os << c.name;
}

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one that comes through CliLanguage and make the class ambiguous.
class CliLocale : public CliLanguage, public ::testing::WithParamInterface<LocaleCase>
{
};

// An unknown option is enough to make the tool speak, and it needs no controller: the run ends as
// a usage error with status 2.
TEST_P(CliLocale, AnErrorInTheChosenLanguage)
{
    const LocaleCase &c = GetParam();
    // The options come first, so the case OptionOverLocale runs "--lang en read --fast" under a
    // Russian LANG. The chosen language must already hold when the later --fast is refused.
    const Output o = runWith(c.locale, c.options + QStringList{"read", "--fast"});
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.out, QString());
    // Comparing the whole of standard error also catches a message in one language followed by a
    // hint in the other.
    EXPECT_EQ(o.err, c.russian ? kRussianError : kEnglishError);
}

// The cases set LC_MESSAGES, LC_ALL and LANGUAGE in turn against a differing LANG, and each must
// win over it. "Language" expects Russian even with LANG=C, where GNU gettext would ignore
// LANGUAGE. In "LanguageList" the value de:ru is a list by preference: German is not offered, so
// the next entry gives Russian. With German alone, as in "OtherLanguage", English is the fallback.
// The last two cases put --lang against the locale, once with a separate value and once with "=".
INSTANTIATE_TEST_SUITE_P(
    Cases, CliLocale,
    ::testing::Values(LocaleCase{"NoLocale", {}, {}, false}, LocaleCase{"C", {"LANG=C"}, {}, false},
                      LocaleCase{"Lang", {"LANG=ru_RU.UTF-8"}, {}, true},
                      LocaleCase{"LcMessages", {"LC_MESSAGES=ru_RU.UTF-8", "LANG=C"}, {}, true},
                      LocaleCase{"LcAll", {"LC_ALL=ru_RU.UTF-8", "LANG=en_US.UTF-8"}, {}, true},
                      LocaleCase{"LcAllOverLang", {"LC_ALL=C", "LANG=ru_RU.UTF-8"}, {}, false},
                      LocaleCase{"Language", {"LANGUAGE=ru", "LANG=C"}, {}, true},
                      LocaleCase{
                          "LanguageOverLang", {"LANGUAGE=en", "LANG=ru_RU.UTF-8"}, {}, false},
                      LocaleCase{"LanguageList", {"LANGUAGE=de:ru", "LANG=de_DE.UTF-8"}, {}, true},
                      LocaleCase{"OtherLanguage", {"LANG=de_DE.UTF-8"}, {}, false},
                      LocaleCase{"OptionOverLocale", {"LANG=ru_RU.UTF-8"}, {"--lang", "en"}, false},
                      LocaleCase{"OptionOverC", {"LANG=C"}, {"--lang=ru"}, true}),
    [](const auto &info) { return std::string(info.param.name); });

// When --lang itself is what is wrong, it names no language to report that in, so the message
// falls back to the one the locale chooses.
TEST_F(CliLanguage, AnUnknownLanguageIsAUsageErrorInTheLocales)
{
    // The command after the bad option is a valid one, yet the run must still end with status 2.
    // The message repeats the value it was given and names the two that are accepted.
    const Output russian = runWith({"LANG=ru_RU.UTF-8"}, {"--lang", "de", "ports"});
    EXPECT_EQ(russian.status, 2);
    EXPECT_EQ(
        russian.err,
        "morvalin-cli: --lang: неизвестный язык de (ru или en)\nПодробнее: morvalin-cli --help\n");
    // Here --lang is the last argument and has no value to take, which has a message of its own,
    // different from the one for an unknown value.
    const Output english = runWith({"LANG=C"}, {"ports", "--lang"});
    EXPECT_EQ(english.status, 2);
    EXPECT_EQ(english.err,
              "morvalin-cli: --lang needs a language: ru or en\nTry 'morvalin-cli --help'.\n");
}

// The C library's messages follow LC_MESSAGES too: with a Russian locale
// installed (scripts/install-deps generates ru_RU.UTF-8) its strerror is
// Russian, and a reason taken from it would change the document.
TEST_F(CliLanguage, JsonIsTheSameInEveryLanguage)
{
    // A probe only: newlocale returns null when the locale is not installed, and this process
    // keeps its own locale. Without the locale the C library would answer in English in the
    // Russian run as well, and the comparison below would pass without testing its messages.
    const locale_t russianMessages = newlocale(LC_MESSAGES_MASK, "ru_RU.UTF-8", nullptr);
    // An ASSERT and not an EXPECT, because the test has to stop here: the comparison would prove
    // nothing, and freelocale must not be given a null locale.
    ASSERT_NE(russianMessages, locale_t(nullptr))
        << "the locale ru_RU.UTF-8 is not generated (scripts/install-deps generates it)";
    // The handle is not needed any longer; the tool gets its locale from the environment variables
    // that runWith sets.
    freelocale(russianMessages);
    // The target is not created in this test, so COM2 is a link that leads nowhere. Its failure
    // carries a reason from the system, ENOENT, which is the kind of text a locale could change.
    config->linkPort(QStringLiteral("COM2"), config->path() + QStringLiteral("/nothing"));
    // A port whose state and detail are the program's own words, not the system's.
    config->linkPort(QStringLiteral("COM3"), QStringLiteral("/dev/null"));
    // Has to stay in scope until the loop is done, because the COM4 link leads to the path this
    // object gives.
    sim::TurnstileSim controller;
    config->linkPort(QStringLiteral("COM4"), QString::fromStdString(controller.slavePath()));
    // The same path as the target of COM2, kept for building the expected texts.
    const QString missing = config->path() + QStringLiteral("/nothing");
    // Three kinds of document: the list of ports, a read whose port cannot be opened, and a read
    // that a controller answers. Each is produced twice, which makes six runs of the tool.
    for (const QStringList &args :
         {QStringList{"--json", "ports"}, QStringList{"--json", "--port", "COM2", "read"},
          QStringList{"--json", "--port", "COM4", "read"}}) {
        const Output english = runWith({"LANG=C"}, args);
        const Output russian = runWith({"LANG=ru_RU.UTF-8"}, args);
        // Two empty outputs would be equal too, so the comparison below means something only once
        // there is a document.
        EXPECT_FALSE(english.out.isEmpty());
        // On a string list contains compares whole elements, so this picks the run whose command
        // is "ports".
        if (args.contains(u"ports")) {
            // A fragment and not the whole document, since the list also holds the other ports.
            // The closing brace straight after "detail" shows that a state the program finds by
            // itself carries no "errno".
            EXPECT_TRUE(english.out.contains(
                "{\"name\":\"COM3\",\"target\":\"/dev/null\",\"state\":\"not a terminal\","
                "\"detail\":\"not a serial device\"}"))
                << english.out.toStdString();
            // Here "detail" is the C library's text for ENOENT and must be the English one.
            // Together with the equality below, this requires English from the Russian run as
            // well.
            EXPECT_TRUE(english.out.contains("{\"name\":\"COM2\",\"target\":\"" + missing +
                                             "\",\"state\":\"missing\",\"detail\":\"No such file "
                                             "or directory\",\"errno\":\"ENOENT\"}"))
                << english.out.toStdString();
        }
        // The central check: standard output is the same to the last character. For COM4 it also
        // relies on two reads of the simulator giving the same rows. The joined arguments tell
        // which of the three commands failed.
        EXPECT_EQ(russian.out, english.out) << args.join(u' ').toStdString();
        // The language must not change the exit status either; the absolute values for COM2 and
        // COM4 are checked further down.
        EXPECT_EQ(russian.status, english.status);
        // The person reading standard error is told in their language.
        if (args.contains(u"COM2")) {
            // Status 3 is the one the help gives for a port that could not be opened.
            EXPECT_EQ(english.status, 3);
            EXPECT_EQ(english.err, "Port COM2 not open: the device " + missing + " is missing\n");
            // With --json the two streams part: this sentence is translated, while the "error"
            // member of the same run's document stays English.
            EXPECT_EQ(russian.err, "Порт COM2 не открыт: устройство " + missing + " отсутствует\n");
            // The "error" member repeats the English sentence without its newline, and "errno"
            // gives the reason as a symbol that a script can test without reading the text. Only
            // the end of the document is fixed here, so members before "error" may change.
            EXPECT_TRUE(english.out.endsWith("\"error\":\"Port COM2 not open: the device " +
                                             missing +
                                             " is missing\","
                                             "\"errno\":\"ENOENT\"}\n"))
                << english.out.toStdString();
        }
        // The case that succeeds: the document holds rows read from the simulator instead of an
        // error.
        if (args.contains(u"COM4")) {
            // On a failure the tool's reason is on standard error, so it is printed with the
            // status.
            EXPECT_EQ(english.status, 0) << english.err.toStdString();
            // The check ends at the number of the first row, so the simulator's values are not
            // fixed here. Rows are numbered in the document as plain JSON numbers, 0 and not "00"
            // as the help writes them.
            EXPECT_TRUE(english.out.startsWith("{\"port\":\"COM4\",\"device\":\"" +
                                               QString::fromStdString(controller.slavePath()) +
                                               "\",\"ok\":true,\"rows\":[{\"row\":0,"))
                << english.out.toStdString();
        }
    }
}

} // namespace
