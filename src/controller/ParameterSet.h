#pragma once
// Parameter sets: the values of some of the nineteen rows, as a technician keeps
// them in files, compares them and fills them into the window. Widget-free, so
// that the window, the shell tool and the fuzzer share one reader and writer.
//
// The file is UTF-8 text:
//
//   MORVALIN-PARAMETERS 1
//   # Time: 2026-12-16T02:20:55.123Z
//   # Site: Stadium North
//   # Turnstile: Lane 2 exit
//   # Port: COM1
//   # Program: Morvalin 1.03
//   # 00  Угол инициализации  [ 90....150 ]
//   00=116
//   ...
//
// The first line names the format and its version. Lines beginning with "#" are
// comments, blank lines are ignored, every other line is a row: its two-digit
// number, "=", and a whole number 0..255 (blanks around either are allowed). A
// row that is absent is simply not part of the set. Reading is strict and all or
// nothing; comments of the form "# Key: value" before the first row give the
// set's descriptive fields back, and any other comment is the reader's own.

#include "controller/ParameterRows.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

inline constexpr char kParameterSetSuffix[] = "mvp";
inline constexpr char kParameterSetMimeType[] = "application/x-morvalin-parameters";
// The first line of every file of this format and version.
inline constexpr char kParameterSetHeader[] = "MORVALIN-PARAMETERS 1";
// Larger files are refused before they are parsed: a full set with every comment
// is under 3 KiB, so anything this large is not one of ours.
inline constexpr qint64 kParameterSetMaxBytes = 64 * 1024;

// What produced a set: a read of all rows, a write of all rows, or a read of
// all rows to compare them with the window ("Compare With Controller"). The
// commissioning of a lane records its steps too: a row taught from the bar's
// angle (and the undo that put the old value back), the values of rows 03 and
// 04 a pass test found and must put back (recorded before it changes them), and
// how the test ended (rows 03 and 04 as it wrote them back, when it did). "M"
// too: a history entry of a save, without rows.
enum class ParameterOperation {
    None,
    Read,
    Write,
    Compare,
    Teach,
    TeachUndo,
    PassTestStart,
    PassTestEnd,
    Save,
};

// What became of the save after a write, or of a save alone, as the history
// keeps it: "M" has no reply of its own, so only what came after it proves it.
enum class SaveProof {
    None,           // no save was asked for
    NotConfirmed,   // "M" went out (or may have), and the line did not answer after it
    Saved,          // the line answered after "M"
    EepromVerified, // "L" then a read of every row gave back what was written
    EepromRefused,  // read back from the EEPROM otherwise: the RAM was written again
};

struct ParameterSet {
    // By row number 00..18; std::nullopt: the row is not part of the set.
    std::array<std::optional<std::uint8_t>, kRowCount> values{};

    // Descriptive fields, written as comments; empty or invalid ones are left out.
    QDateTime time;
    QString site;      // the site's name, when read from or written to one of its turnstiles
    QString turnstile; // that turnstile's name
    QString port;      // port name, e.g. "COM1"
    QString device;    // the device the port name resolved to
    ParameterOperation operation = ParameterOperation::None;
    QString program; // program name and version that wrote the set
    // A history entry of a write: kept before the first row went out, while the
    // run may still be killed, and kept again once it has ended.
    bool unfinished = false;
    SaveProof save = SaveProof::None;
    // What the operation found beyond the values, in its own words for machines
    // (a teach-in's old value, a pass test's measurements); one line.
    QString detail;

    int count() const;
    bool operator==(const ParameterSet &other) const = default;
};

// What went wrong while reading a set or building one. The text for the
// technician, naming the source, the line and the fault, is made from it by
// ParameterSetErrorText (texts/FileTexts.h).
struct ParameterSetError {
    enum class Kind {
        CannotRead,     // the file could not be opened or read
        CannotWrite,    // the file could not be written (nothing was replaced)
        NotAFile,       // a FIFO, a device or a socket: never opened for reading
        TooLarge,       // over kParameterSetMaxBytes
        NotText,        // not valid UTF-8, or holds a NUL
        MissingHeader,  // the first line is not a header of this format
        UnknownVersion, // the header of a version this program does not read
        NotARow,        // neither comment, blank nor "NN=value"
        UnknownRow,     // a key that is not a row number 00..18
        DuplicateRow,   // the same row twice
        BadValue,       // not a whole number 0..255
        InvalidEdit,    // a row's text cannot be written to the controller
    };
    enum class Source { File, Arguments, Rows };

    Kind kind = Kind::CannotRead;
    Source source = Source::File;
    QString name;      // the file's display name (Source::File)
    int line = 0;      // 1-based line or argument number; 0: the whole source
    int row = -1;      // the row concerned, when there is one
    int firstLine = 0; // DuplicateRow: where the row was given first
    QString detail;    // the offending text, or Qt's reason for a failed read
    // CannotRead, CannotWrite: the system's errno when that is the reason (EISDIR:
    // the name is a folder); 0 when `detail` holds the reason.
    int systemError = 0;
};

// A set, or the reason there is none.
struct ParameterSetResult {
    std::optional<ParameterSet> set;
    ParameterSetError error; // meaningful only when !set

    bool ok() const { return set.has_value(); }
};

// Reads a set from the bytes of a file; `displayName` is what the errors call it.
// Never partial: any fault refuses the whole text.
ParameterSetResult parseParameterSet(const QByteArray &bytes, const QString &displayName);

// Rows given as "NN=VALUE" arguments (the shell tool's form), the same rules as a
// file's row lines; errors name the argument by its position (1-based).
ParameterSetResult parseParameterArguments(const QStringList &arguments);

// The file's text: header, descriptive comments, then for each row present its
// caption and range label as a comment and its "NN=value" line, in row order.
QByteArray formatParameterSet(const ParameterSet &set);

// The bytes of a file, at most kParameterSetMaxBytes + 1 of them, or why not:
// opened without waiting, and refused unread (NotAFile) when it is a FIFO, a
// device or a socket, also behind a link.
struct ParameterSetBytes {
    std::optional<QByteArray> bytes;
    ParameterSetError error; // meaningful only when !bytes
};
ParameterSetBytes readParameterSetFile(const QString &path, const QString &displayName = {});

// Reads the file as readParameterSetFile does (refusing it unread when too large)
// and parses it.
ParameterSetResult loadParameterSetFile(const QString &path, const QString &displayName = {});

// Replaces the file atomically (WriteFileAtomically). On failure nothing at
// `path` has changed and the error (CannotWrite, with the system's errno) says
// why.
[[nodiscard]] std::optional<ParameterSetError> saveParameterSetFile(const QString &path,
                                                                    const ParameterSet &set);

// A set from the texts of the rows' edits, by the same conversion as a write to
// the controller: an empty text leaves its row out; any other text must be a
// whole number 0..255 by StrToIntDef, or the whole set is refused with the first
// such row named (Kind::InvalidEdit).
ParameterSetResult parameterSetFromTexts(const std::array<QString, kRowCount> &texts);

// The rows' standard values (rows 00..15; the gate rows have none).
ParameterSet standardParameterSet();

// A row's range (ParameterRowDef::range); std::nullopt for the gate rows, which
// have none, and for a number that is no row.
std::optional<RowRange> rowRange(int row);

// One row of a comparison between what the window holds and another set.
struct RowComparison {
    int row = 0;
    QString current;                   // the edit's text, as it stands
    std::optional<std::uint8_t> other; // the other set's value; nullopt: absent
    // The other set has a value, and the current text is not that value (by the
    // write conversion: "007" is 7; an empty or invalid text differs).
    bool differs = false;
    // The other value lies outside the row's range label.
    bool outOfRange = false;
};

struct ParameterComparison {
    std::array<RowComparison, kRowCount> rows{};
    int compared = 0;  // rows for which the other set has a value
    int differing = 0; // of those, how many differ
    int warnings = 0;  // rows whose other value is outside its range label
};

// Compares the rows' texts with another set's values.
ParameterComparison compareParameterTexts(const std::array<QString, kRowCount> &current,
                                          const ParameterSet &other);
// Compares two sets: a row that `current` lacks counts as an empty text.
ParameterComparison compareParameterSets(const ParameterSet &current, const ParameterSet &other);

// The texts a set puts into the rows' edits (empty for rows it lacks).
std::array<QString, kRowCount> parameterTexts(const ParameterSet &set);

QString parameterOperationName(ParameterOperation operation);
