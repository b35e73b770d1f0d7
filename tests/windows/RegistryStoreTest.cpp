// The store in the registry of the current user (Wine's, under test): the value
// types and errors of the Linux store file, and its export text going both
// ways through the system's own reg.exe.

#include "platform/Registry.h"
#include "platform/RegistryFile.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <windows.h>

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <functional>
#include <string>

namespace
{

// A key of each test's own: ctest may run the cases side by side.
QString ownKey(const char *root)
{
    // The current test info is null outside a running test, so this may be called from SetUp or a
    // test body but not from a static initialiser.
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    QString name =
        QString::fromLatin1(test->test_suite_name()) + u'.' + QString::fromLatin1(test->name());
    // Parameterised tests carry slashes in both names: "Types/PlantedValue" and
    // "ReadsAsTheStoreFileReads/0" give the key "Types_PlantedValue.ReadsAsTheStoreFileReads_0".
    // The index at the end keeps the cases of one suite in separate keys.
    name.replace(u'/', u'_');
    return QLatin1String(root) + u'\\' + name;
}

// Removes the key with its values and everything below it. The result is ignored on purpose of the
// callers' order: SetUp calls this when there is usually no such key yet.
void deleteKey(const QString &path)
{
    RegDeleteTreeW(HKEY_CURRENT_USER, path.toStdWString().c_str());
}

// A value as another program may have left it.
void plant(const QString &root, const QString &section, const QString &name, DWORD type,
           const QByteArray &data)
{
    // Goes straight to the Win32 calls, so a type and a length that TRegistryIniFile would not
    // write together can be stored. An ASSERT here leaves only this helper; the calling test goes
    // on and then fails on what it reads.
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, (root + u'\\' + section).toStdWString().c_str(), 0,
                              nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The length is in bytes and the data is stored as given, so text must bring its own
    // terminator, as utf16() adds it.
    ASSERT_EQ(RegSetValueExW(key, name.toStdWString().c_str(), 0, type,
                             reinterpret_cast<const BYTE *>(data.constData()),
                             static_cast<DWORD>(data.size())),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

// The bytes of a registry text: two for each UTF-16 unit and a two-byte NUL at the end, so "COM3"
// makes 10 bytes. Joining two results puts a NUL inside the data, as one planted case needs.
QByteArray utf16(const QString &text)
{
    QByteArray bytes(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    return bytes.append(2, '\0');
}

// Turns the outcome of a read or write into a text that can be compared. Only ERegistryException
// is caught; any other exception goes on to the test framework and fails the test.
std::string errorOf(const std::function<void()> &read)
{
    try {
        read();
    } catch (const ERegistryException &e) {
        return e.what();
    }
    return "no error";
}

// Gives each test an empty key under the current user. It is deleted before the test as well as
// after, since a run that was killed never reaches TearDown and would leave its values for the
// next one.
class RegistryStore : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        testKey = ownKey("Software\\MorvalinStoreTest");
        deleteKey(testKey);
    }
    void TearDown() override { deleteKey(testKey); }
    QString testKey;
};

TEST_F(RegistryStore, KeepsEachTypeAsTheStoreFileDoes)
{
    TRegistryIniFile ini(testKey);
    ini.WriteString(QStringLiteral("ComSettings"), QStringLiteral("Port"), QStringLiteral("COM12"));
    ini.WriteInteger(QStringLiteral("DCB"), QStringLiteral("XonLim"), 2048);
    // A negative number has to survive the trip through the unsigned 32 bits of a DWORD: -1 is
    // held as 0xFFFFFFFF and must read back as -1.
    ini.WriteInteger(QStringLiteral("DCB"), QStringLiteral("XonChar"), -1);
    ini.WriteFloat(QStringLiteral("DCB"), QStringLiteral("BaudRate"), 9600.0);
    EXPECT_EQ(ini.ReadString(QStringLiteral("ComSettings"), QStringLiteral("Port"), {}),
              QStringLiteral("COM12"));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("DCB"), QStringLiteral("XonLim"), 0), 2048);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("DCB"), QStringLiteral("XonChar"), 0), -1);
    EXPECT_EQ(ini.ReadFloat(QStringLiteral("DCB"), QStringLiteral("BaudRate"), 0), 9600.0);
    // Missing values and sections give the default.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("DCB"), QStringLiteral("Nothing"), 7), 7);
    EXPECT_EQ(
        ini.ReadString(QStringLiteral("Nowhere"), QStringLiteral("Port"), QStringLiteral("d")),
        QStringLiteral("d"));

    // The system holds them with the Win32 types: REG_SZ, REG_DWORD, REG_BINARY.
    const auto typeOf = [key = testKey](const QString &section, const QString &name) {
        // Stays 0 if the query fails, which is none of the types expected below, so a missing
        // value fails the check. No data buffer is passed, as only the type is wanted.
        DWORD type = 0;
        RegGetValueW(HKEY_CURRENT_USER, (key + u'\\' + section).toStdWString().c_str(),
                     name.toStdWString().c_str(), RRF_RT_ANY | RRF_NOEXPAND, &type, nullptr,
                     nullptr);
        return type;
    };
    EXPECT_EQ(typeOf(QStringLiteral("ComSettings"), QStringLiteral("Port")), DWORD(REG_SZ));
    EXPECT_EQ(typeOf(QStringLiteral("DCB"), QStringLiteral("XonLim")), DWORD(REG_DWORD));
    EXPECT_EQ(typeOf(QStringLiteral("DCB"), QStringLiteral("BaudRate")), DWORD(REG_BINARY));

    // An integer written over a text stays a text, as the class library does it.
    ini.WriteString(QStringLiteral("DCB"), QStringLiteral("Parity"), QStringLiteral("2"));
    // The value exists as REG_SZ by now, and this order is what the case is about: the type
    // already there decides, so 3 is stored as text and ReadInteger parses it back.
    ini.WriteInteger(QStringLiteral("DCB"), QStringLiteral("Parity"), 3);
    EXPECT_EQ(typeOf(QStringLiteral("DCB"), QStringLiteral("Parity")), DWORD(REG_SZ));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("DCB"), QStringLiteral("Parity"), 0), 3);
}

// One value put into the registry and what reading it must give. The label serves only to name the
// case in the test output.
struct Planted {
    const char *label;
    DWORD type;
    QByteArray data;
    char read; // 's' string, 'i' integer, 'f' float
    // Either the value as text or the message of the exception, whichever the read ends in.
    std::string expected;
};

void PrintTo(const Planted &p, std::ostream *out)
{
    *out << p.label;
}

// Takes the key handling from RegistryStore, so each planted value starts in an empty key of its
// own.
class PlantedValue : public RegistryStore, public ::testing::WithParamInterface<Planted>
{
};

TEST_P(PlantedValue, ReadsAsTheStoreFileReads)
{
    // The defaults "def" and -5 differ from the planted values, so a fallback to the default can
    // be told from a real read.
    const Planted &p = GetParam();
    plant(testKey, QStringLiteral("DCB"), QStringLiteral("V"), p.type, p.data);
    TRegistryIniFile ini(testKey);
    std::string got;
    const std::string error = errorOf([&] {
        const QString section = QStringLiteral("DCB"), name = QStringLiteral("V");
        if (p.read == 's')
            got = ini.ReadString(section, name, QStringLiteral("def")).toStdString();
        else if (p.read == 'i')
            got = std::to_string(ini.ReadInteger(section, name, -5));
        else
            got = std::to_string(ini.ReadFloat(section, name, -5));
    });
    // The read value counts only when nothing was thrown; otherwise the message is compared, and
    // `got` is still empty.
    EXPECT_EQ(error == "no error" ? got : error, p.expected);
}

// Copies the number as it lies in memory, which on a little-endian machine is the registry's DWORD
// order: 5 gives 05 00 00 00.
QByteArray le32(std::uint32_t v)
{
    return QByteArray(reinterpret_cast<const char *>(&v), 4);
}

// The eight bytes of the double itself, the form in which a float is held as REG_BINARY.
QByteArray le64(double v)
{
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(v);
    return QByteArray(reinterpret_cast<const char *>(&bits), 8);
}

// Size and type fail differently. For an integer, 5 bytes are more than the 4 that fit and give
// "Failed to get data", while 4 bytes of REG_BINARY fit but have the wrong type and give "Invalid
// data type". For a float the limit is 8: 9 bytes fail the first way, 4 the second. Text without a
// number is no error and gives the default, -5.
INSTANTIATE_TEST_SUITE_P(
    Types, PlantedValue,
    ::testing::Values(
        Planted{"text read as text", REG_SZ, utf16(QStringLiteral("COM3")), 's', "COM3"},
        Planted{"text ends at its NUL", REG_SZ,
                utf16(QStringLiteral("AB")) + utf16(QStringLiteral("C")), 's', "AB"},
        Planted{"expand text not expanded", REG_EXPAND_SZ, utf16(QStringLiteral("%TEMP%")), 's',
                "%TEMP%"},
        Planted{"number read as text", REG_DWORD, le32(5), 's', "Invalid data type for 'V'"},
        Planted{"number", REG_DWORD, le32(0xFFFFFFFEu), 'i', "-2"},
        Planted{"text read as number", REG_SZ, utf16(QStringLiteral("12")), 'i', "12"},
        Planted{"no number in the text", REG_SZ, utf16(QStringLiteral("x")), 'i', "-5"},
        Planted{"short number", REG_DWORD, QByteArray(2, '\1'), 'i', "Invalid data type for 'V'"},
        Planted{"long binary as number", REG_BINARY, QByteArray(5, '\1'), 'i',
                "Failed to get data for 'V'"},
        Planted{"binary as number", REG_BINARY, le32(3), 'i', "Invalid data type for 'V'"},
        Planted{"float", REG_BINARY, le64(115200.0), 'f', std::to_string(115200.0)},
        Planted{"short float", REG_BINARY, QByteArray(4, '\0'), 'f', "Invalid data type for 'V'"},
        Planted{"long float", REG_BINARY, QByteArray(9, '\0'), 'f', "Failed to get data for 'V'"},
        Planted{"number as float", REG_DWORD, le32(1), 'f', "Invalid data type for 'V'"}));

TEST_F(RegistryStore, AKeyThatCannotBeMadeIsTheDesignedError)
{
    TRegistryIniFile ini(testKey);
    // Longer than a key name may be.
    const QString section(300, u'k');
    // The message names the section alone, not the full path under the test's key.
    EXPECT_EQ(
        errorOf([&] { ini.WriteString(section, QStringLiteral("Port"), QStringLiteral("COM1")); }),
        "Failed to create key " + section.toStdString());
}

// The Linux store's file, as its writer makes it.
const char kLinuxStore[] = "REGEDIT4\r\n"
                           "\r\n"
                           "[HKEY_CURRENT_USER\\Software\\Morvalin]\r\n"
                           "\r\n"
                           "[HKEY_CURRENT_USER\\Software\\Morvalin\\ComSettings]\r\n"
                           "\"Port\"=\"COM12\"\r\n"
                           "\r\n"
                           "[HKEY_CURRENT_USER\\Software\\Morvalin\\DCB]\r\n"
                           "\"BaudRate\"=hex:00,00,00,00,00,c0,c2,40\r\n"
                           "\"XonLim\"=dword:00000800\r\n"
                           "\"XonChar\"=dword:00000011\r\n"
                           "\r\n";

// Runs the system's reg.exe and waits up to a minute. A program that did not start, did not finish
// in time or crashed gives -1, so 0 means a normal end with success.
int runReg(const QStringList &arguments)
{
    QProcess reg;
    reg.start(QStringLiteral("reg.exe"), arguments);
    if (!reg.waitForFinished(60000))
        return -1;
    return reg.exitStatus() == QProcess::NormalExit ? reg.exitCode() : -1;
}

// The store's own key, as the Linux text names it, moved to a key of the test's
// own (the text is the same otherwise).
class StoreExport : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        key = ownKey("Software\\MorvalinExportTest");
        deleteKey(key);
        ASSERT_TRUE(dir.isValid());
        // Replaces the path in all three key headers. Headers in this format write backslashes
        // singly, so the key goes in without escaping.
        text = QByteArray(kLinuxStore).replace("Software\\Morvalin", key.toLatin1());
    }
    void TearDown() override { deleteKey(key); }
    QTemporaryDir dir;
    QString key;
    QByteArray text;
};

TEST_F(StoreExport, TheLinuxStoreFileImportsAndReadsTheSame)
{
    const QString file = dir.filePath(QStringLiteral("linux-store.reg"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(text);
    // Closing writes out what is still buffered; reg.exe must find the whole file.
    out.close();
    ASSERT_EQ(runReg({QStringLiteral("import"), QDir::toNativeSeparators(file)}), 0);

    TRegistryIniFile ini(key);
    EXPECT_EQ(ini.ReadString(QStringLiteral("ComSettings"), QStringLiteral("Port"), {}),
              QStringLiteral("COM12"));
    // The hex bytes are a little-endian double: 0x40C2C00000000000 is 1.171875 times 2 to the
    // 13th, or 9600.
    EXPECT_EQ(ini.ReadFloat(QStringLiteral("DCB"), QStringLiteral("BaudRate"), 0), 9600.0);
    // The file gives DWORDs in hexadecimal: 00000800 is 2048, and 00000011 below is 17.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("DCB"), QStringLiteral("XonLim"), 0), 2048);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("DCB"), QStringLiteral("XonChar"), 0), 17);
    EXPECT_TRUE(RegistryKeyExists(key + QStringLiteral("\\DCB")));
    EXPECT_FALSE(RegistryKeyExists(key + QStringLiteral("\\Nothing")));
}

TEST_F(StoreExport, WhatTheStoreWritesExportsAsTheLinuxStoreFile)
{
    TRegistryIniFile ini(key);
    ini.WriteString(QStringLiteral("ComSettings"), QStringLiteral("Port"), QStringLiteral("COM12"));
    ini.WriteFloat(QStringLiteral("DCB"), QStringLiteral("BaudRate"), 9600.0);
    ini.WriteInteger(QStringLiteral("DCB"), QStringLiteral("XonLim"), 2048);
    ini.WriteInteger(QStringLiteral("DCB"), QStringLiteral("XonChar"), 17);
    const QString file = dir.filePath(QStringLiteral("exported.reg"));
    // With /y reg.exe overwrites without asking; a question would leave it waiting for an answer
    // nobody gives.
    ASSERT_EQ(runReg({QStringLiteral("export"), QStringLiteral("HKCU\\") + key,
                      QDir::toNativeSeparators(file), QStringLiteral("/y")}),
              0);
    // regedit's own form: "Windows Registry Editor Version 5.00" in UTF-16.
    const RegistryTree exported = loadRegistryFile(file);
    const RegistryTree linux = parseRegistryText(text, file);
    for (const char *section : {"ComSettings", "DCB"}) {
        // The export spells the root out, though the command named it HKCU, so the lookup uses the
        // long form for both trees.
        const QString path =
            QStringLiteral("HKEY_CURRENT_USER\\") + key + u'\\' + QLatin1String(section);
        const RegKey *want = linux.findKey(path);
        const RegKey *got = exported.findKey(path);
        ASSERT_NE(want, nullptr) << section;
        ASSERT_NE(got, nullptr) << section;
        // Compares type and raw data of each value the Linux text holds. The check runs one way:
        // an additional value in the export would not be noticed.
        for (const RegValue &value : want->values) {
            const RegValue *same = exported.findValue(path, value.name);
            ASSERT_NE(same, nullptr) << value.name.toStdString();
            EXPECT_EQ(same->type, value.type) << value.name.toStdString();
            EXPECT_EQ(same->data, value.data) << value.name.toStdString();
        }
    }
}

} // namespace
