// The port settings store over a real registry file in the test's own config
// folder: the stored layout, the load conversions, the type errors and what a
// failure leaves behind.

#include "StoreFiles.h"
#include "TestEnv.h"
#include "controller/Serialport.h"
#include "platform/Registry.h"
#include "texts/StoreTexts.h"

#include <QDir>

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <limits>
#include <map>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

using namespace regtype;

// Saves and loads serial port settings through TSerialPort and checks both sides: the DCB in
// memory and the bytes in the registry file. Many tests follow one path: store a complete DCB,
// replace a single value in the file behind the port's back, load, and compare. The fixture's
// helpers read the file from disk anew at each call, so they show what was really stored. A later
// group limits the file size of the process to make writes fail, then checks the error text and
// what is left in the folder. The path here has no root name; in the file the keys stand below
// HKEY_CURRENT_USER.
const QString kKeyPath = QStringLiteral("Software\\Morvalin");

// The 28 stored names in their order.
QStringList storedNames()
{
    QStringList names{"DCBlength", "BaudRate"};
    // The flag names come from the table itself, so their order follows it. Two names before them
    // and twelve after leave 14 flags in the total of 28.
    for (const DcbField &f : kDcbFlagFields)
        names << f.name;
    names << QStringList{"wReserved", "XonLim",   "XoffLim",   "ByteSize", "Parity",  "StopBits",
                         "XonChar",   "XoffChar", "ErrorChar", "EofChar",  "EvtChar", "wReserved1"};
    return names;
}

// A DCB whose every member differs from the other patterns' and uses the high
// bits the encodings have to carry.
DCB patternA()
{
    DCB d{};
    d.DCBlength = 28;
    d.BaudRate = 115200;
    // Sets each bit of the flag word, so the flag fields all hold their largest value; for the 17
    // bits of fDummy2 that is 131071.
    d.Flags = 0xFFFFFFFFu;
    d.wReserved = 0xFFFF;
    d.XonLim = 0x8001;
    d.XoffLim = 2048;
    d.ByteSize = 0xFF;
    d.Parity = 0x80;
    d.StopBits = 2;
    // This and the next two characters have their top bit set, so they are negative as signed
    // chars and show whether the sign survives being stored in four bytes. EofChar, 0x7F, is the
    // largest positive one.
    d.XonChar = '\x91';
    d.XoffChar = '\x80';
    d.ErrorChar = '\xFF';
    d.EofChar = '\x7F';
    d.EvtChar = '\x00';
    d.wReserved1 = 0xABCD;
    return d;
}

DCB patternB()
{
    DCB d{};
    // Fills the members with a byte that is not zero, so one that a load skips or clears cannot
    // pass for a correct one.
    std::memset(&d, 0x5A, sizeof d);
    d.Flags = 0x0001A2B5u; // fDummy2 = 3, assorted flags
    return d;
}

bool sameBits(const DCB &a, const DCB &b)
{
    // Compares the raw bytes, which takes in the flag word and the reserved members without naming
    // them.
    return std::memcmp(&a, &b, sizeof(DCB)) == 0;
}

std::string hexDump(const DCB &d)
{
    std::string out;
    const auto *p = reinterpret_cast<const unsigned char *>(&d);
    // Two hex digits, a blank and the closing NUL fill the four bytes exactly; a longer format
    // would be cut off.
    char buf[4];
    for (size_t i = 0; i < sizeof d; ++i) {
        std::snprintf(buf, sizeof buf, "%02x ", p[i]);
        out += buf;
    }
    return out;
}

// Expects `op` to raise the registry error with exactly `message`.
void expectRegistryError(const std::function<void()> &op, const std::string &message)
{
    try {
        op();
        // ADD_FAILURE records the failure and lets the test go on. An exception of another type is
        // not caught here and ends the test as failed.
        ADD_FAILURE() << "no error, expected \"" << message << "\"";
    } catch (const ERegistryException &e) {
        EXPECT_EQ(std::string(e.what()), message);
    }
}

class SettingsStore : public MorvalinTest
{
  protected:
    QString file() const { return config->registryFile(); }
    QByteArray text() const { return fileBytes(file()); }
    RegistryTree tree() const { return loadRegistryFile(file()); }

    // A complete stored DCB of `pattern`, as the program itself leaves it. Each
    // write syncs the file to disk, so a fresh store's bytes are made once per
    // pattern and copied afterwards.
    void storeDcb(const DCB &pattern)
    {
        // Static, so it lives for the whole run of the program and is shared by the tests, while
        // each test starts with a fixture of its own.
        static std::map<std::string, QByteArray> made;
        // The raw bytes of the pattern are the lookup key, so patterns that differ in a single bit
        // get separate entries.
        const std::string key(reinterpret_cast<const char *>(&pattern), sizeof pattern);
        // Only a store that starts without a file may use or fill the cache. An existing file can
        // hold other keys, which a save has to keep and a copied file would wipe out.
        const bool fresh = !QFile::exists(file());
        if (fresh && made.count(key)) {
            writeFileBytes(file(), made[key]);
            return;
        }
        // A separate object does the writing, so the fixture's port keeps its own DCB and cannot
        // pass a later check with values it never loaded.
        TSerialPort writer;
        writer.Dcb() = pattern;
        writer.SaveDcb(kKeyPath);
        if (fresh)
            made[key] = text();
    }

    TSerialPort port;
};

// ---- nothing stored ---------------------------------------------------------

TEST_F(SettingsStore, WithNothingStoredLoadsGiveTheDefaultsAndLeaveOnlyTheEmptyKey)
{
    // Fills the DCB with a pattern first, so the zeros expected below must have been put there by
    // the load.
    std::memset(&port.Dcb(), 0xA5, sizeof(DCB));
    EXPECT_FALSE(QFile::exists(file()));

    // Loading also creates the program's key when it is missing, so this read makes the file come
    // into being.
    port.LoadDcb(kKeyPath);
    EXPECT_EQ(port.LoadPortName(kKeyPath), "NULL");

    EXPECT_TRUE(sameBits(port.Dcb(), DCB{})) << hexDump(port.Dcb());
    EXPECT_EQ(port.GetBaudRate(), 0u);
    // The exact bytes show that only the top key was created: neither ComSettings nor DCB, and no
    // default values.
    EXPECT_EQ(text(), "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Morvalin]\n\n");
    struct stat st {
    };
    ASSERT_EQ(::stat(QFile::encodeName(file()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST_F(SettingsStore, ReadsDoNotRewriteAFileThatHoldsTheKey)
{
    port.SavePortName("COM1", kKeyPath);
    const QByteArray before = text();
    struct stat st1 {
    }, st2{};
    ::stat(QFile::encodeName(file()).constData(), &st1);
    port.LoadDcb("SOFTWARE\\morvalin"); // the registry's names ignore case
    EXPECT_EQ(port.LoadPortName("software\\MORVALIN"), "COM1");
    ::stat(QFile::encodeName(file()).constData(), &st2);
    EXPECT_EQ(text(), before);
    // A save puts a new file in place of the old one and so changes the inode. Comparing the bytes
    // alone would miss a rewrite with the same content.
    EXPECT_EQ(st1.st_ino, st2.st_ino) << "the file was replaced by a read";
}

// ---- the stored layout --------------------------------------------------------

int openPty(QString &slavePath)
{
    // Returns -1 on failure and fills slavePath only on success. The caller has to close the
    // master it gets back. O_NOCTTY keeps the pseudo-terminal from becoming the controlling
    // terminal of the test.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    // grantpt and unlockpt have to succeed before the slave side can be opened, so the path is
    // handed out only after both.
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
        return -1;
    slavePath = QString::fromLocal8Bit(::ptsname(master));
    return master;
}

TEST_F(SettingsStore, AfterOpeningCom2TheStoreHoldsItsNameAndLineSettings)
{
    QString slave;
    const int master = openPty(slave);
    ASSERT_GE(master, 0);
    // Ties the name COM2 to the pseudo-terminal, so that the open below works without a real
    // serial port. It has to come before OpenPort.
    config->linkPort("COM2", slave);
    ASSERT_TRUE(port.OpenPort("COM2", "baud=9600 parity=N data=8 stop=1"));
    port.SavePortName("COM2", kKeyPath);
    port.SaveDcb(kKeyPath);
    port.ClosePort();
    ::close(master);

    const QByteArray stored = text();
    EXPECT_TRUE(stored.contains("[HKEY_CURRENT_USER\\Software\\Morvalin\\ComSettings]\n"
                                "\"Port\"=\"COM2\"\n"))
        << stored.constData();
    // Flags and counts are stored as doubles, lowest byte first: 28.0 ends in 3c,40 and 1.0 in
    // f0,3f. Searching for the lines as one block also checks that they follow each other directly
    // below the key.
    EXPECT_TRUE(stored.contains("[HKEY_CURRENT_USER\\Software\\Morvalin\\DCB]\n"
                                "\"DCBlength\"=hex:00,00,00,00,00,00,3c,40\n"
                                "\"BaudRate\"=hex:00,00,00,00,00,c0,c2,40\n"
                                "\"fBinary\"=hex:00,00,00,00,00,00,f0,3f\n"
                                "\"fParity\"=hex:00,00,00,00,00,00,00,00\n"))
        << stored.constData();
    EXPECT_TRUE(stored.contains("\"ByteSize\"=dword:00000008\n")) << stored.constData();

    // The tree is held in a variable because findKey returns a pointer into it; a temporary tree
    // would be gone before the loop runs.
    const RegistryTree storedTree = tree();
    const RegKey *dcb = storedTree.findKey(kDcbKey);
    ASSERT_NE(dcb, nullptr);
    QStringList names;
    for (const RegValue &v : dcb->values) {
        names << v.name;
        // The name has already been added, so the size counts from 1: values 1 to 16 are
        // DCBlength, BaudRate and the 14 flags, stored as doubles of eight bytes, and 17 to 28 are
        // dwords.
        const bool isFloat = names.size() <= 16;
        EXPECT_EQ(v.type, isFloat ? REG_BINARY : REG_DWORD) << v.name.toStdString();
        EXPECT_EQ(v.data.size(), isFloat ? 8 : 4) << v.name.toStdString();
    }
    EXPECT_EQ(names, storedNames());
}

TEST_F(SettingsStore, SaveThenLoadGivesTheSameDcbBitForBit)
{
    for (const DCB &pattern : {patternA(), patternB(), DCB{}}) {
        storeDcb(pattern);
        TSerialPort reader;
        // Overwrites the reader's DCB first, so a member that the load leaves out keeps C3 bytes
        // and fails the comparison, also for the pattern that is all zero.
        std::memset(&reader.Dcb(), 0xC3, sizeof(DCB));
        reader.LoadDcb(kKeyPath);
        EXPECT_TRUE(sameBits(reader.Dcb(), pattern))
            << "stored " << hexDump(pattern) << "\nloaded " << hexDump(reader.Dcb());
    }
    storeDcb(patternA());
    const QByteArray stored = text();
    // 131071.0 and the chars sign-extended (0x91 is -111).
    EXPECT_TRUE(stored.contains("\"fDummy2\"=hex:00,00,00,00,f0,ff,ff,40\n")) << stored.constData();
    EXPECT_TRUE(stored.contains("\"XonChar\"=dword:ffffff91\n")) << stored.constData();
    EXPECT_TRUE(stored.contains("\"XoffChar\"=dword:ffffff80\n")) << stored.constData();
    // The character 0x7F is positive and gets zeros in front, unlike 0x91 and 0x80 above. The next
    // line shows the same for a WORD: 0xFFFF is unsigned and must not turn into ffffffff.
    EXPECT_TRUE(stored.contains("\"EofChar\"=dword:0000007f\n")) << stored.constData();
    EXPECT_TRUE(stored.contains("\"wReserved\"=dword:0000ffff\n")) << stored.constData();
}

// ---- float values as loaded -------------------------------------------------

struct FloatCase {
    const char *name;
    double stored;
    // Picks the member to check out of the loaded DCB and widens it to a DWORD, so whole members
    // and bit fields go through the same comparison.
    std::function<DWORD(const DCB &)> member;
    DWORD expected;
    friend void PrintTo(const FloatCase &c, std::ostream *os) { *os << c.name << " " << c.stored; }
};

class StoredFloats : public SettingsStore, public ::testing::WithParamInterface<FloatCase>
{
};

TEST_P(StoredFloats, AreTruncatedAndCutToTheMember)
{
    const FloatCase &c = GetParam();
    storeDcb(patternB());
    // Replaces one value in a file that is otherwise complete, so the result depends on the
    // conversion of that double alone.
    putRawValue(file(), kDcbKey, c.name, REG_BINARY, doubleBytes(c.stored));
    port.LoadDcb(kKeyPath);
    EXPECT_EQ(c.member(port.Dcb()), c.expected);
}

DWORD baudRate(const DCB &d)
{
    return d.BaudRate;
}
DWORD dcbLength(const DCB &d)
{
    return d.DCBlength;
}
// The lambda keeps a reference to the field, not a copy, so pass only fields that outlive the test
// cases, as the dcbf ones used below do.
auto flag(const DcbField &f)
{
    return [&f](const DCB &d) { return dcbGet(d, f); };
}
constexpr double kInf = std::numeric_limits<double>::infinity();

// The results are those of cutting the fraction off, converting to a signed 64-bit integer and
// keeping the low bits that fit the member. 9600.9 gives 9600, -1.0 gives FFFFFFFF, and 2^32 + 5
// gives 5. The largest double below 2^63 is 2^63 - 1024, whose low 32 bits are FFFFFC00. From 2^63
// on, and for NaN and infinity, the result is 0. A two-bit flag keeps 7.5 as 7 and then 3; a
// one-bit flag turns 2.0 into 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoredFloats,
    ::testing::Values(FloatCase{"BaudRate", 9600.9, baudRate, 9600},
                      FloatCase{"BaudRate", -0.9, baudRate, 0},
                      FloatCase{"BaudRate", -1.0, baudRate, 0xFFFFFFFFu},
                      FloatCase{"BaudRate", 4294967296.0 + 5, baudRate, 5},
                      FloatCase{"BaudRate", 9223372036854774784.0, baudRate, 0xFFFFFC00u},
                      FloatCase{"BaudRate", 9223372036854775808.0, baudRate, 0},
                      FloatCase{"BaudRate", -9223372036854775808.0, baudRate, 0},
                      FloatCase{"BaudRate", 1e300, baudRate, 0},
                      FloatCase{"BaudRate", std::nan(""), baudRate, 0},
                      FloatCase{"DCBlength", -kInf, dcbLength, 0},
                      FloatCase{"fDtrControl", 4.0, flag(dcbf::fDtrControl), 0},
                      FloatCase{"fDtrControl", 7.5, flag(dcbf::fDtrControl), 3},
                      FloatCase{"fParity", -1.0, flag(dcbf::fParity), 1},
                      FloatCase{"fParity", 2.0, flag(dcbf::fParity), 0},
                      FloatCase{"fDummy2", 131072.0 + 3, flag(dcbf::fDummy2), 3},
                      FloatCase{"fDummy2", -1.0, flag(dcbf::fDummy2), 0x1FFFF}));

TEST_F(SettingsStore, AFlagFieldReplacesOnlyItsOwnBits)
{
    storeDcb(patternA()); // every flag bit set
    putRawValue(file(), kDcbKey, "fRtsControl", REG_BINARY, doubleBytes(1.0));
    port.LoadDcb(kKeyPath);
    // fRtsControl has two bits, starting at bit 12. Going from 3 to 1 clears bit 13 alone, so the
    // word must be 0xFFFFDFFF.
    EXPECT_EQ(port.Dcb().Flags, 0xFFFFFFFFu & ~(DWORD{2} << 12));
}

// ---- integers stored as text --------------------------------------------------

struct TextCase {
    const char *stored;
    WORD loaded;
    friend void PrintTo(const TextCase &c, std::ostream *os) { *os << '"' << c.stored << '"'; }
};

class XonLimAsText : public SettingsStore, public ::testing::WithParamInterface<TextCase>
{
};

// A number found as text is read as text, and a later save writes text again instead of going back
// to a dword.
TEST_P(XonLimAsText, LoadsByTheTextRulesAndStaysText)
{
    storeDcb(patternB());
    putRawValue(file(), kDcbKey, "XonLim", REG_SZ, regTextData(GetParam().stored));
    port.LoadDcb(kKeyPath);
    EXPECT_EQ(port.Dcb().XonLim, GetParam().loaded);

    port.Dcb().XonLim = 300;
    port.SaveDcb(kKeyPath);
    EXPECT_TRUE(text().contains("\"XonLim\"=\"300\"\n")) << text().constData();
    // Clears the member before the second load; otherwise the 300 set above would satisfy the
    // check even if nothing were read.
    port.Dcb().XonLim = 0;
    port.LoadDcb(kKeyPath);
    EXPECT_EQ(port.Dcb().XonLim, 300);
}

// Decimal and hex are accepted, hex with 0x or $ in front. Blanks before the number are skipped,
// but one after it makes the text invalid, and invalid or empty text loads as 0. The result is cut
// to 16 bits: -1 becomes 0xFFFF and $10011 becomes 0x0011.
INSTANTIATE_TEST_SUITE_P(Cases, XonLimAsText,
                         ::testing::Values(TextCase{"17", 17}, TextCase{"0x11", 17},
                                           TextCase{"abc", 0}, TextCase{"  -1", 0xFFFF},
                                           TextCase{"$10011", 0x11}, TextCase{"17 ", 0},
                                           TextCase{"", 0}));

TEST_F(SettingsStore, ACharStoredAsTextIsWrittenBackAsSignedText)
{
    storeDcb(patternB());
    putRawValue(file(), kDcbKey, "XonChar", REG_SZ, regTextData("17"));
    // As a signed char 0x91 is 145 - 256 = -111, which is the text expected in the file. Reading
    // -111 back and keeping its low byte gives 0x91 again.
    port.Dcb().XonChar = '\x91';
    port.SaveDcb(kKeyPath);
    EXPECT_TRUE(text().contains("\"XonChar\"=\"-111\"\n")) << text().constData();
    port.LoadDcb(kKeyPath);
    EXPECT_EQ(port.Dcb().XonChar, '\x91');
}

// ---- the port name ------------------------------------------------------------

struct PortCase {
    const char *what;
    std::uint32_t type;
    QByteArray data;
    QString loaded;
    friend void PrintTo(const PortCase &c, std::ostream *os) { *os << c.what; }
};

class StoredPort : public SettingsStore, public ::testing::WithParamInterface<PortCase>
{
};

TEST_P(StoredPort, LoadsAsText)
{
    const PortCase &c = GetParam();
    putRawValue(file(), kComSettingsKey, "Port", c.type, c.data);
    EXPECT_EQ(port.LoadPortName(kKeyPath), c.loaded) << c.what;
}

// A stored value of length zero loads as an empty name and not as the default "NULL", which is for
// a missing value. The stored text NULL, however, looks the same to the caller as nothing stored.
// Data without a NUL is taken to its end.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoredPort,
    ::testing::Values(
        PortCase{"empty text", REG_SZ, QByteArray("", 1), ""},
        PortCase{"length zero", REG_SZ, QByteArray(), ""},
        PortCase{"ends at the first NUL", REG_SZ, QByteArray("COM4\0COM1\0", 10), "COM4"},
        PortCase{"no NUL at all", REG_SZ, QByteArray("COM5"), "COM5"},
        PortCase{"expandable, not expanded", REG_EXPAND_SZ, regTextData("%COM%"), "%COM%"},
        PortCase{"Cyrillic", REG_SZ, regTextData("Порт"), "Порт"},
        PortCase{"the text NULL", REG_SZ, regTextData("NULL"), "NULL"}));

TEST_F(SettingsStore, PortNamesSurviveTheirOwnRoundTrip)
{
    // The names go through the same stored value one after another, so each save also has to
    // replace the previous text, and the empty name must overwrite a longer one.
    for (const QString name : {"COM2", "", "a\\b \"c\"", "/dev/ttyUSB0", "Порт"}) {
        port.SavePortName(name, kKeyPath);
        EXPECT_EQ(port.LoadPortName(kKeyPath), name);
    }
}

// ---- wrong types and sizes ----------------------------------------------------

struct TypeCase {
    QString key;
    const char *name;
    std::uint32_t type;
    QByteArray data;
    const char *message;
    friend void PrintTo(const TypeCase &c, std::ostream *os)
    {
        *os << c.name << " type " << c.type << " size " << c.data.size();
    }
};

class WrongStoredType : public SettingsStore, public ::testing::WithParamInterface<TypeCase>
{
};

TEST_P(WrongStoredType, RaisesTheRegistryError)
{
    const TypeCase &c = GetParam();
    storeDcb(patternB());
    // With the DCB and the port name both stored properly, the value replaced next is the only one
    // that can raise an error.
    port.SavePortName("COM1", kKeyPath);
    putRawValue(file(), c.key, c.name, c.type, c.data);
    if (c.key == kComSettingsKey)
        expectRegistryError([&] { port.LoadPortName(kKeyPath); }, c.message);
    else
        expectRegistryError([&] { port.LoadDcb(kKeyPath); }, c.message);
}

// Size decides before type. Data longer than the member's form, eight bytes for a double or four
// for an integer, gives "Failed to get data". Data that fits but has the wrong type or length
// gives "Invalid data type". So the text 9600, five bytes with its NUL, is an invalid type for
// BaudRate, while 9600.00000, with eleven bytes, fails to be read. Integers accept REG_SZ as text
// but not REG_EXPAND_SZ. For the port name only the type matters.
INSTANTIATE_TEST_SUITE_P(
    Cases, WrongStoredType,
    ::testing::Values(TypeCase{kDcbKey, "BaudRate", REG_DWORD, QByteArray("\x80\x25\0\0", 4),
                               "Invalid data type for 'BaudRate'"},
                      TypeCase{kDcbKey, "BaudRate", REG_BINARY, QByteArray(16, '\0'),
                               "Failed to get data for 'BaudRate'"},
                      TypeCase{kDcbKey, "BaudRate", REG_BINARY, QByteArray(4, '\0'),
                               "Invalid data type for 'BaudRate'"},
                      TypeCase{kDcbKey, "BaudRate", REG_SZ, regTextData("9600"),
                               "Invalid data type for 'BaudRate'"},
                      TypeCase{kDcbKey, "BaudRate", REG_SZ, regTextData("9600.00000"),
                               "Failed to get data for 'BaudRate'"},
                      TypeCase{kDcbKey, "fDummy2", REG_BINARY, QByteArray(9, '\0'),
                               "Failed to get data for 'fDummy2'"},
                      TypeCase{kDcbKey, "XonLim", REG_BINARY, QByteArray(8, '\0'),
                               "Failed to get data for 'XonLim'"},
                      TypeCase{kDcbKey, "XonLim", REG_BINARY, QByteArray(4, '\0'),
                               "Invalid data type for 'XonLim'"},
                      TypeCase{kDcbKey, "XonLim", REG_DWORD, QByteArray(2, '\x11'),
                               "Invalid data type for 'XonLim'"},
                      TypeCase{kDcbKey, "XonLim", REG_EXPAND_SZ, regTextData("17"),
                               "Invalid data type for 'XonLim'"},
                      TypeCase{kDcbKey, "wReserved1", REG_DWORD, QByteArray(5, '\0'),
                               "Failed to get data for 'wReserved1'"},
                      TypeCase{kComSettingsKey, "Port", REG_DWORD, QByteArray("\x02\0\0\0", 4),
                               "Invalid data type for 'Port'"},
                      TypeCase{kComSettingsKey, "Port", REG_BINARY, QByteArray("COM2\0", 5),
                               "Invalid data type for 'Port'"}));

// A hand-edited name may hold a NUL or a tab; the message shows it whole.
TEST_F(SettingsStore, ErrorsNameAValueWhollyEvenWithControlCharactersInIt)
{
    const QString name = QString::fromUtf8("XonLi\0m\t", 8);
    putRawValue(file(), kDcbKey, name, REG_BINARY, QByteArray(9, '\0'));
    // Reads through the ini class directly, since LoadDcb asks only for its fixed names and would
    // not touch this one.
    TRegistryIniFile ini(kKeyPath);
    // Nine bytes are too many for an integer, hence the first message. Reading the same value as a
    // string fails on its binary type and gives the other one.
    expectRegistryError([&] { ini.ReadInteger("DCB", name, 0); },
                        "Failed to get data for 'XonLi\\x00m\\x09'");
    expectRegistryError([&] { ini.ReadString("DCB", name, ""); },
                        "Invalid data type for 'XonLi\\x00m\\x09'");
}

TEST_F(SettingsStore, AnErrorInTheMiddleOfLoadDcbLeavesLaterMembersAsTheyWere)
{
    const DCB stored = patternA();
    const DCB held = patternB();
    storeDcb(stored);
    putRawValue(file(), kDcbKey, "fOutX", REG_DWORD, QByteArray(4, '\0')); // row 10
    port.Dcb() = held;
    expectRegistryError([&] { port.LoadDcb(kKeyPath); }, "Invalid data type for 'fOutX'");

    const DCB &d = port.Dcb();
    EXPECT_EQ(d.DCBlength, stored.DCBlength);
    EXPECT_EQ(d.BaudRate, stored.BaudRate);
    for (size_t i = 0; i < std::size(kDcbFlagFields); ++i) {
        const DcbField &f = kDcbFlagFields[i];
        // fOutX is at index 7 of the flag table, after DCBlength, BaudRate and seven flags. Those
        // seven come from the file; fOutX itself and the flags after it keep what the port held.
        EXPECT_EQ(dcbGet(d, f), dcbGet(i < 7 ? stored : held, f)) << f.name;
    }
    // Takes over the members already checked one by one, so this comparison covers what is left:
    // nothing behind the failing value may have changed.
    DCB rest = held;
    rest.DCBlength = d.DCBlength;
    rest.BaudRate = d.BaudRate;
    rest.Flags = d.Flags;
    EXPECT_TRUE(sameBits(d, rest)) << hexDump(d);
}

// ---- failures of the file itself ----------------------------------------------

// Makes every write of a file beyond `bytes` fail (EFBIG), as a full disk would,
// for the lifetime of the guard; root is not exempt.
class FileSizeLimit
{
  public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        // The default action of SIGXFSZ ends the process. With the signal ignored, the write
        // returns EFBIG and the code under test can handle it.
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        // Lowers only the soft limit. The hard limit stays as it was, so the destructor can raise
        // the soft one again without special rights. Both the limit and the signal setting hold
        // for the whole process, so keep the guard's scope small.
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }

  private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
};

TEST_F(SettingsStore, AFailedKeyCreationIsNotReportedByLoads)
{
    {
        // Eight bytes hold the word REGEDIT4 but not its newline, so no valid file can be written.
        // The load still returns its default, because failing to create the key is not an error
        // for a reader.
        FileSizeLimit limit(8);
        EXPECT_EQ(port.LoadPortName(kKeyPath), "NULL");
    }
    EXPECT_FALSE(QFile::exists(file()));
    EXPECT_EQ(QDir(config->morvalinDir()).entryList(QDir::Files), QStringList());
}

TEST_F(SettingsStore, AWriteThatCannotBeStoredRaisesAndKeepsTheFile)
{
    port.SavePortName("COM1", kKeyPath);
    const QByteArray before = text();
    {
        // Four spare bytes are too few for either save: the new DCB key needs a line of its own,
        // and the longer port name needs 28 bytes more than COM1.
        FileSizeLimit limit(static_cast<rlim_t>(before.size()) + 4);
        // SaveDcb creates its key before it writes a value, so the failure names the key.
        // ComSettings already exists, so the next save gets as far as the value and names that.
        expectRegistryError([&] { port.SaveDcb(kKeyPath); }, "Failed to create key DCB");
        expectRegistryError(
            [&] { port.SavePortName("a name longer than the room left", kKeyPath); },
            "Failed to set data for 'Port'");
    }
    EXPECT_EQ(text(), before);
    EXPECT_EQ(QDir(config->morvalinDir()).entryList(QDir::Files), QStringList({"registry.reg"}));
}

TEST_F(SettingsStore, AnErrorInTheMiddleOfSaveDcbKeepsTheValuesWrittenBeforeIt)
{
    port.SavePortName("COM1", kKeyPath);
    // Room for the DCB key and a few values, not for all 28.
    const auto room = static_cast<rlim_t>(text().size()) + 300;
    port.Dcb() = patternA();
    std::string message;
    {
        FileSizeLimit limit(room);
        try {
            // Values are written to the file one at a time, so the failure comes somewhere in the
            // middle and the values before it are already stored.
            port.SaveDcb(kKeyPath);
        } catch (const ERegistryException &e) {
            message = e.what();
        }
    }
    const RegistryTree storedTree = tree();
    const RegKey *dcb = storedTree.findKey(kDcbKey);
    ASSERT_NE(dcb, nullptr);
    const size_t written = dcb->values.size();
    // The bounds keep the test meaningful: some values must have fitted, but not all. The upper
    // one also keeps names[written] inside the list of 28.
    ASSERT_GT(written, 2u);
    ASSERT_LT(written, 28u);
    const QStringList names = storedNames();
    // Values are saved in the order of storedNames, so the index equal to the number written is
    // that of the first one that did not fit.
    EXPECT_EQ(message, "Failed to set data for '" +
                           names[static_cast<qsizetype>(written)].toStdString() + "'");
    for (size_t i = 0; i < written; ++i)
        EXPECT_EQ(dcb->values[i].name, names[static_cast<qsizetype>(i)]);

    // What was written loads; the rest is missing and loads as 0.
    TSerialPort reader;
    reader.LoadDcb(kKeyPath);
    EXPECT_EQ(reader.Dcb().DCBlength, 28u);
    EXPECT_EQ(reader.Dcb().BaudRate, 115200u);
    EXPECT_EQ(reader.Dcb().wReserved1, 0);
}

TEST_F(SettingsStore, ACorruptFileRaisesWithFileAndLineAndIsNeverOverwritten)
{
    const QByteArray corrupt = "REGEDIT4\n"
                               "\n"
                               "[HKEY_CURRENT_USER\\Software\\Morvalin\\ComSettings]\n"
                               "\"Port\"=\"COM2\n";
    writeFileBytes(file(), corrupt);
    const std::string where = "\"" + file().toStdString() + "\", line 4";
    // Saves are in the list as well as loads: a save first has to read the file to keep what
    // others stored there, so it must stop here instead of writing a new one.
    const std::function<void()> operations[] = {
        [&] { port.SavePortName("COM1", kKeyPath); },
        [&] { port.LoadPortName(kKeyPath); },
        [&] { port.SaveDcb(kKeyPath); },
        [&] { port.LoadDcb(kKeyPath); },
    };
    const DCB held = patternA();
    port.Dcb() = held;
    for (const auto &op : operations) {
        try {
            op();
            ADD_FAILURE() << "a corrupt store was accepted";
        } catch (const ERegistryException &e) {
            const std::string message = ExceptionText(e).toStdString();
            EXPECT_NE(message.find(where), std::string::npos) << message;
        }
        // Checked after every operation, so a save that replaced the file would be caught before
        // the next one runs.
        EXPECT_EQ(text(), corrupt);
    }
    // The loads fail while the file is being read, before the first member is set, so the DCB is
    // still the one held before.
    EXPECT_TRUE(sameBits(port.Dcb(), held));
    EXPECT_EQ(QDir(config->morvalinDir()).entryList(QDir::Files), QStringList({"registry.reg"}));
}

TEST_F(SettingsStore, KeysAndValuesOfOthersSurviveASave)
{
    // Others' data sits in three places: a key of another program, extra values inside the DCB
    // key, and a key below it. BaudRate is there already, so saving has to change it in place. The
    // list of 41 bytes is on one long line that the writer would wrap.
    const QByteArray foreign = "REGEDIT4\n"
                               "\n"
                               "[HKEY_CURRENT_USER\\Software\\Other]\n"
                               "\"Keep\"=\"me\"\n"
                               "\n"
                               "[HKEY_CURRENT_USER\\Software\\Morvalin\\DCB]\n"
                               "@=\"default\"\n"
                               "\"Extra\"=hex(b):01,02,03,04,05,06,07,08\n"
                               "\"BaudRate\"=hex:00,00,00,00,00,00,00,00\n"
                               "\n"
                               "[HKEY_CURRENT_USER\\Software\\Morvalin\\DCB\\Deeper]\n"
                               "\"Blob\"=hex:" +
                               QByteArray("00,").repeated(40) + "00\n\n";
    writeFileBytes(file(), foreign);
    const RegistryTree before = tree();

    port.Dcb() = patternA();
    port.SavePortName("COM4", kKeyPath);
    port.SaveDcb(kKeyPath);

    const RegistryTree after = tree();
    // Compares values rather than text, since a save may lay out long hex lists differently
    // without changing their bytes.
    for (const RegKey &key : before.keys()) {
        for (const RegValue &value : key.values) {
            if (value.name == "BaudRate")
                continue;
            const RegValue *kept = after.findValue(key.path, value.name);
            ASSERT_NE(kept, nullptr) << value.name.toStdString();
            EXPECT_TRUE(*kept == value) << value.name.toStdString();
        }
    }
    EXPECT_EQ(after.findValue(kDcbKey, "BaudRate")->data, doubleBytes(115200.0));
    EXPECT_EQ(port.LoadPortName(kKeyPath), "COM4");
}

TEST_F(SettingsStore, ReadsAStoreExportedOnWindows)
{
    // XonLim is text here: 31,00,37,00,00,00 is "17" in UTF-16LE, so this goes through the
    // decoding of the 5.00 data and then through the text rules for integers.
    const QString exported =
        QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n"
                       "[HKEY_CURRENT_USER\\Software\\Morvalin]\r\n\r\n"
                       "[HKEY_CURRENT_USER\\Software\\Morvalin\\ComSettings]\r\n"
                       "\"Port\"=\"COM3\"\r\n\r\n"
                       "[HKEY_CURRENT_USER\\Software\\Morvalin\\DCB]\r\n"
                       "\"DCBlength\"=hex:00,00,00,00,00,00,3c,40\r\n"
                       "\"BaudRate\"=hex:00,00,00,00,00,c0,c2,40\r\n"
                       "\"XonChar\"=dword:ffffff91\r\n"
                       "\"XonLim\"=hex(1):31,00,37,00,00,00\r\n\r\n");
    QByteArray bytes = "\xFF\xFE";
    for (QChar c : exported) {
        bytes += static_cast<char>(c.unicode() & 0xFF);
        bytes += static_cast<char>(c.unicode() >> 8);
    }
    writeFileBytes(file(), bytes);

    EXPECT_EQ(port.LoadPortName(kKeyPath), "COM3");
    port.LoadDcb(kKeyPath);
    EXPECT_EQ(port.Dcb().DCBlength, 28u);
    EXPECT_EQ(port.GetBaudRate(), 9600u);
    EXPECT_EQ(port.Dcb().XonChar, '\x91');
    EXPECT_EQ(port.Dcb().XonLim, 17);
    // Many DCB values are missing in this file, yet loading their defaults writes nothing back.
    // The key exists, so the file keeps its UTF-16 form until something is saved.
    EXPECT_EQ(fileBytes(file()), bytes) << "a read rewrote the exported file";
}

} // namespace
