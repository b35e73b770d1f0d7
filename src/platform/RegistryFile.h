#pragma once
// The per-user registry tree held in one text file in the registry export format
// ("REGEDIT4"), so that a technician can read it and import it on Windows.
//
// The file is the whole state, never a patch: every change parses the whole file,
// changes the tree and writes the whole tree back, so keys and values the program
// does not know survive. Comment lines (";") are accepted but not kept.
//
// Texts of a REGEDIT4 file are UTF-8 here (regedit would take them in the ANSI
// code page): the program's texts are Unicode, and the only stored text, the port
// name, is plain ASCII in practice, which reads the same either way.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <stdexcept>
#include <vector>

// Registry value types; any other number is kept as it came.
namespace regtype
{
inline constexpr std::uint32_t REG_NONE = 0;
inline constexpr std::uint32_t REG_SZ = 1;
inline constexpr std::uint32_t REG_EXPAND_SZ = 2;
inline constexpr std::uint32_t REG_BINARY = 3;
inline constexpr std::uint32_t REG_DWORD = 4;
inline constexpr std::uint32_t REG_MULTI_SZ = 7;
} // namespace regtype

// One value as the registry API sees it: the raw bytes. Texts are UTF-8 bytes
// with their terminating NUL, as the ANSI registry calls deliver them.
struct RegValue {
    QString name; // empty: the key's default value ("@" in the file)
    std::uint32_t type = regtype::REG_NONE;
    QByteArray data;

    bool operator==(const RegValue &) const = default;
};

// A key listed in the file, by its full path including the root
// ("HKEY_CURRENT_USER\Software\Morvalin").
struct RegKey {
    QString path;
    std::vector<RegValue> values; // in the order they were first set

    bool operator==(const RegKey &) const = default;
};

// `text` as a message shows it whole: control characters (a NUL above all, which
// would end the message) become \xNN.
QString ShownInMessage(const QString &text);

// The bytes of a REG_SZ value holding `text`: its UTF-8 bytes and a NUL.
QByteArray regTextData(const QString &text);

// The keys in file order. Key paths and value names compare case-insensitively,
// as the registry compares them, and keep the spelling they were created with.
// A key exists when it is listed or when one of its descendants is (importing the
// file on Windows creates every parent).
class RegistryTree
{
  public:
    bool keyExists(const QString &path) const;

    // The listed key, or nullptr (also for a key that exists only as a parent).
    const RegKey *findKey(const QString &path) const;
    RegKey *findKey(const QString &path);

    // Lists the key unless it is listed already; true when it was added. A new
    // key goes before its listed descendants, else after its nearest listed
    // ancestor's subtree, so the file reads parents first.
    bool createKey(const QString &path);

    // The value, or nullptr when the key is not listed or has no such value.
    const RegValue *findValue(const QString &keyPath, const QString &name) const;

    // Sets a value (adding it at the end, or replacing type and data of the
    // existing one and keeping its name's spelling). A key not listed yet is
    // listed at the end; create it first to have it placed by its parent.
    void setValue(const QString &keyPath, const RegValue &value);

    // A tree of exactly these keys in this order, as a parser found them.
    static RegistryTree fromKeys(std::vector<RegKey> keys);

    const std::vector<RegKey> &keys() const { return keys_; }

    bool operator==(const RegistryTree &) const = default;

  private:
    std::vector<RegKey> keys_;
};

// The registry's error: what the store's operations raise (platform/Registry.h
// gives their messages, which are the class library's own).
class ERegistryException : public std::runtime_error
{
  public:
    using std::runtime_error::runtime_error;
};

// What is wrong with a settings file, as data; the texts layer words it.
enum class RegistryProblem {
    CannotRead,            // the system refused: systemError
    NotARegularFile,       // a folder, a FIFO, a device or a socket
    TooLarge,              // over kMaxRegistryFileSize
    OddUtf16Length,        // a UTF-16 file of an odd number of bytes
    UnpairedSurrogate,     // the UTF-16 text has an unpaired surrogate
    NotUtf8,               // the text is not valid UTF-8
    NoHeader,              // the file does not start with "REGEDIT4" (or the 5.00 header)
    NeitherKeyNorValue,    // a line that is no comment, key or value
    KeyNotClosed,          // a key line without its closing "]"
    DeletesKey,            // "[-key]"
    NotAKeyPath,           // an empty key path or one with an empty part: detail
    ValueBeforeKey,        // a value line before the first key
    NoEquals,              // no "=" after the value name
    UnknownEscape,         // a "\" in a quoted text followed by neither "\" nor '"'
    UnclosedQuote,         // a quoted text without its closing quote
    TextAfterQuote,        // more after a string value's closing quote
    BadDword,              // "dword:" without 1 to 8 hex digits
    DeletesValue,          // "name"=-
    UnknownData,           // value data of no kind known
    BadHexType,            // "hex(" without a type in hex and ")"
    NoHexColon,            // no ":" after "hex" or "hex(type)"
    HexListBreaksOff,      // a hex list continued with "\" at the end of the file
    NotAHexByte,           // an item of a hex list that is no hex byte: detail
    TextUnpairedSurrogate, // a text value of a 5.00 file with an unpaired surrogate
};

// The file could not be read or does not hold a registry export. `line` is the
// 1-based line of the fault, or 0 when the fault is not in one line (unreadable
// file, broken encoding of the whole text). what() gives the file, the line and
// the problem's number, for a log; the technician's words are the texts layer's.
class RegistryFileError : public ERegistryException
{
  public:
    RegistryFileError(const QString &fileName, int line, RegistryProblem problem,
                      const QString &detail = {}, int systemError = 0);
    const QString &fileName() const { return fileName_; }
    int line() const { return line_; }
    RegistryProblem problem() const { return problem_; }
    // What the problem names from the file (NotAKeyPath, NotAHexByte), as it
    // stood there.
    const QString &detail() const { return detail_; }
    int systemError() const { return systemError_; }

  private:
    QString fileName_;
    int line_;
    RegistryProblem problem_;
    QString detail_;
    int systemError_;
};

// Parses a "REGEDIT4" file (UTF-8, with or without BOM) or a "Windows Registry
// Editor Version 5.00" file (UTF-16LE with BOM, or UTF-8). Texts of a 5.00 file
// (strings, hex(1), hex(2), hex(7)) are UTF-16LE there and become UTF-8 bytes.
// Deletion lines ("[-key]", "name"=-) make no sense in a file that is the whole
// state and are refused. Throws RegistryFileError naming `fileName` and the line.
RegistryTree parseRegistryText(const QByteArray &bytes, const QString &fileName);

// The "REGEDIT4" text of the tree: UTF-8, LF line ends, a blank line after each
// key, long hex lists continued with "\" and two leading blanks. A value whose
// bytes the string form cannot show exactly (no final NUL, inner NULs, line
// breaks, invalid UTF-8) is written as hex(1) so nothing is lost.
QByteArray writeRegistryText(const RegistryTree &tree);

// A settings file is a few kilobytes; anything far larger is not ours. Every
// operation of the store reads the whole file, so the limit is what reads at once.
inline constexpr qint64 kMaxRegistryFileSize = 1024 * 1024;

// The tree in the file; an empty tree when the file does not exist. Throws
// RegistryFileError when it exists but cannot be read or parsed.
RegistryTree loadRegistryFile(const QString &fileName);

// Replaces the file atomically (WriteFileAtomically) with mode
// 0600, creating its folder with mode 0700 when missing: a crash leaves either
// the old or the new file. False when anything failed; the old file is then
// untouched.
bool saveRegistryFile(const QString &fileName, const RegistryTree &tree);
