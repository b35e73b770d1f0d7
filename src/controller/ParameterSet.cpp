/*
 * Turns sets of row values into a small commented text file and back, and compares them row by
 * row. File bytes pass a size check and a header check, then go line by line: comments above the
 * first row may fill descriptive fields, and what is neither blank nor comment must be an NN=value
 * row. Command arguments share that row parser, takeRow, while edit texts go through StrToIntDef.
 * The first fault ends a parse, and the result then holds an error and no set, not even a partial
 * one.
 */
#include "controller/ParameterSet.h"

#include "controller/SmallText.h"

#include "platform/AtomicFile.h"
#include "platform/Conversions.h"
#include "platform/SmallFile.h"

#include <QDir>
#include <QFileInfo>

#include <utility>

namespace
{

// Offending text quoted in a message is cut short: a line may be 64 KiB long.
QString shortened(const QString &s)
{
    return Shortened(s, 40);
}

// Accepts ASCII digits only, so a sign, an inner blank or a digit of another script fails. The
// callers limit the length as well, which leaves toInt() nothing to fail on.
bool allDigits(const QString &s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// The row number of a key "00".."18"; -1 for anything else.
int rowOfKey(const QString &key)
{
    // Exactly two digits: "7" and "007" are no keys. "18" is the last row; "19" passes this test
    // and is turned down by the row count below.
    if (key.size() != 2 || !allDigits(key))
        return -1;
    const int row = key.toInt();
    return row < kRowCount ? row : -1;
}

// A whole number 0..255 in at most three decimal digits; -1 for anything else.
int valueOf(const QString &value)
{
    // The length limit keeps toInt() at 999 or less. Leading zeros are fine, so "007" gives 7,
    // while "256" and an empty text give -1.
    if (value.size() > 3 || !allDigits(value))
        return -1;
    const int v = value.toInt();
    return v <= 255 ? v : -1;
}

ParameterSetResult failure(ParameterSetError error)
{
    return ParameterSetResult{std::nullopt, std::move(error)};
}

ParameterSetError fileError(ParameterSetError::Kind kind, const QString &name, int line,
                            const QString &detail = {})
{
    ParameterSetError e;
    e.kind = kind;
    e.source = ParameterSetError::Source::File;
    e.name = name;
    e.line = line;
    e.detail = detail;
    return e;
}

ParameterSetError systemError(ParameterSetError::Kind kind, const QString &name, int error)
{
    ParameterSetError e = fileError(kind, name, 0);
    e.systemError = error;
    return e;
}

// A descriptive field's value on one line: control characters from a port name
// or a device path must never start a line of their own (and with it a row).
QString oneLine(const QString &s)
{
    // Each control character becomes one question mark: a port name "A", line feed, "05=9" is
    // written as "A?05=9" and stays inside its comment.
    QString out = s;
    for (QChar &c : out)
        if (c.category() == QChar::Other_Control)
            c = u'?';
    return out;
}

QString timeText(const QDateTime &time)
{
    // Written in UTC, so the text ends in Z and reads back as the same instant in whatever time
    // zone the file is opened. Milliseconds are kept.
    return time.toUTC().toString(Qt::ISODateWithMs);
}

// The inverse of parameterOperationName. The two lists must agree, or an operation that was saved
// reads back as None; an unknown name also gives None and is no error.
ParameterOperation operationOf(const QString &name)
{
    if (name == u"read")
        return ParameterOperation::Read;
    if (name == u"write")
        return ParameterOperation::Write;
    if (name == u"compare")
        return ParameterOperation::Compare;
    if (name == u"save")
        return ParameterOperation::Save;
    if (name == u"teach")
        return ParameterOperation::Teach;
    if (name == u"teach-undo")
        return ParameterOperation::TeachUndo;
    if (name == u"pass-test-start")
        return ParameterOperation::PassTestStart;
    if (name == u"pass-test-end")
        return ParameterOperation::PassTestEnd;
    return ParameterOperation::None;
}

// One table serves both directions, so the enum and the file's wording cannot drift apart.
// SaveProof::None has no entry: its name is empty, which leaves the "Saved" line out, and a text
// not listed here reads back as None.
constexpr std::pair<SaveProof, const char *> kSaveProofNames[] = {
    {SaveProof::NotConfirmed, "not confirmed"},
    {SaveProof::Saved, "yes"},
    {SaveProof::EepromVerified, "EEPROM verified"},
    {SaveProof::EepromRefused, "EEPROM refused"},
};

SaveProof saveProofOf(const QString &name)
{
    for (const auto &[proof, text] : kSaveProofNames)
        if (name == QLatin1String(text))
            return proof;
    return SaveProof::None;
}

QString saveProofName(SaveProof proof)
{
    for (const auto &[p, text] : kSaveProofNames)
        if (p == proof)
            return QLatin1String(text);
    return {};
}

// "# Key: value" before the first row gives a descriptive field back; other
// comments are the reader's own and change nothing.
void takeField(ParameterSet &set, const QString &comment)
{
    // Only the first colon splits, so a time or a path keeps its later ones: "Time: 10:20" has the
    // value "10:20".
    const qsizetype colon = comment.indexOf(u':');
    // Covers both a comment without a colon (-1) and one that starts with it (0, an empty key).
    if (colon <= 0)
        return;
    // Matched exactly, with no trimming: "site: x" and "Site : x" remain ordinary comments. When a
    // field is given twice, the later one wins.
    const QString key = comment.left(colon);
    const QString value = TrimmedBlanks(QStringView(comment).mid(colon + 1));
    if (key == u"Time") {
        // A time that cannot be read leaves set.time as it was; a damaged descriptive field does
        // not make the file unreadable.
        const QDateTime t = QDateTime::fromString(value, Qt::ISODateWithMs);
        if (t.isValid())
            set.time = t;
    } else if (key == u"Site") {
        set.site = value;
    } else if (key == u"Turnstile") {
        set.turnstile = value;
    } else if (key == u"Port") {
        set.port = value;
    } else if (key == u"Device") {
        set.device = value;
    } else if (key == u"Operation") {
        set.operation = operationOf(value);
    } else if (key == u"Program") {
        set.program = value;
    } else if (key == u"Unfinished") {
        set.unfinished = value == u"yes";
    } else if (key == u"Saved") {
        set.save = saveProofOf(value);
    } else if (key == u"Detail") {
        set.detail = value;
    }
}

// One "NN=value" row into `set`; `lineOf` remembers where each row was given.
// Returns the fault, if any, with `line` still to be filled in by the caller.
std::optional<ParameterSetError> takeRow(ParameterSet &set, std::array<int, kRowCount> &lineOf,
                                         const QString &text, int line)
{
    using K = ParameterSetError::Kind;
    // The line is set here already, so a caller has only the name or the source left to add.
    ParameterSetError e;
    e.line = line;
    // Splits at the first equals sign: "05=1=2" has the key "05" and the value "1=2", which then
    // fails as BadValue.
    const qsizetype eq = text.indexOf(u'=');
    const QString key = eq < 0 ? QString() : TrimmedBlanks(QStringView(text).left(eq));
    if (eq < 0 || key.isEmpty()) {
        e.kind = K::NotARow;
        e.detail = shortened(TrimmedBlanks(text));
        return e;
    }
    const int row = rowOfKey(key);
    if (row < 0) {
        e.kind = K::UnknownRow;
        e.detail = shortened(key);
        return e;
    }
    // From here on the row is known, so the errors below carry it as well as the line.
    e.row = row;
    // Zero means the row has not been given yet. This holds only because callers number their
    // lines or arguments from 1.
    if (lineOf[row] != 0) {
        e.kind = K::DuplicateRow;
        e.firstLine = lineOf[row];
        e.detail = key;
        return e;
    }
    const QString valueText = TrimmedBlanks(QStringView(text).mid(eq + 1));
    const int value = valueOf(valueText);
    if (value < 0) {
        e.kind = K::BadValue;
        e.detail = shortened(valueText);
        return e;
    }
    // Both are recorded only after every check has passed. The value is 0..255 here, so the cast
    // loses nothing. The row's own range is not checked; compareParameterTexts flags that as a
    // warning.
    lineOf[row] = line;
    set.values[row] = static_cast<std::uint8_t>(value);
    return std::nullopt;
}

} // namespace

int ParameterSet::count() const
{
    int n = 0;
    for (const auto &v : values)
        n += v.has_value();
    return n;
}

ParameterSetResult parseParameterSet(const QByteArray &bytes, const QString &displayName)
{
    using K = ParameterSetError::Kind;
    // The size is judged here because readParameterSetFile reports no TooLarge of its own. Exactly
    // kParameterSetMaxBytes still passes.
    if (bytes.size() > kParameterSetMaxBytes)
        return failure(fileError(K::TooLarge, displayName, 0));

    ParameterSet set;
    std::array<int, kRowCount> lineOf{};
    // Turns true at the first line that is neither blank nor a comment and stays so; a "# Site: x"
    // further down then changes nothing.
    bool rowsBegun = false;
    SmallTextLines lines(bytes);
    SmallTextLines::Line next;
    while (lines.next(next)) {
        const int line = next.number;
        if (!next.valid)
            return failure(fileError(K::NotText, displayName, line));
        const QString &text = next.text;

        // Tested before blank lines and comments are skipped, so nothing may stand above the
        // header.
        if (line == 1) {
            QString version;
            switch (CheckHeader(text, QLatin1String(kParameterSetHeader),
                                QStringLiteral("MORVALIN-PARAMETERS"), &version)) {
            case SmallTextHeader::Ours:
                continue;
            case SmallTextHeader::OtherVersion:
                return failure(fileError(K::UnknownVersion, displayName, line, shortened(version)));
            case SmallTextHeader::Missing:
                // Leaves only the switch and so reaches the MissingHeader return below.
                break;
            }
            return failure(fileError(K::MissingHeader, displayName, line));
        }
        const QString trimmed = TrimmedBlanks(text);
        if (trimmed.isEmpty())
            continue;
        if (trimmed.startsWith(u'#')) {
            if (!rowsBegun)
                takeField(set, TrimmedBlanks(QStringView(trimmed).mid(1)));
            continue;
        }
        rowsBegun = true;
        if (auto error = takeRow(set, lineOf, text, line)) {
            // takeRow knows the line and the row but not which file they came from.
            error->name = displayName;
            return failure(*error);
        }
    }
    return ParameterSetResult{std::move(set), {}};
}

// Reads arguments such as "05=40" with the same rules as file rows, but without a header, comments
// or fields: an argument starting with # is a fault.
ParameterSetResult parseParameterArguments(const QStringList &arguments)
{
    ParameterSet set;
    std::array<int, kRowCount> lineOf{};
    for (int i = 0; i < arguments.size(); ++i) {
        // The argument's place, from 1, stands in for the line number, so a duplicate's firstLine
        // names the earlier argument.
        if (auto error = takeRow(set, lineOf, arguments[i], i + 1)) {
            error->source = ParameterSetError::Source::Arguments;
            // The whole argument is quoted, so the technician sees which one.
            error->detail = shortened(arguments[i]);
            return failure(*error);
        }
    }
    return ParameterSetResult{std::move(set), {}};
}

// Writes what parseParameterSet reads: the header, the fields, then the rows. The fields must come
// before the rows, as the parser stops taking them at the first row.
QByteArray formatParameterSet(const ParameterSet &set)
{
    QString out = QLatin1String(kParameterSetHeader) + u'\n';
    // An empty value leaves no line at all. Both texts go into one arg() call, which fills the
    // places in a single pass, so a "%1" inside a value is kept as it stands.
    auto field = [&](const char *key, const QString &value) {
        if (!value.isEmpty())
            out += QStringLiteral("# %1: %2\n").arg(QLatin1String(key), oneLine(value));
    };
    if (set.time.isValid())
        field("Time", timeText(set.time));
    field("Site", set.site);
    field("Turnstile", set.turnstile);
    field("Port", set.port);
    field("Device", set.device);
    field("Operation", parameterOperationName(set.operation));
    field("Program", set.program);
    if (set.unfinished)
        field("Unfinished", QStringLiteral("yes"));
    field("Saved", saveProofName(set.save));
    field("Detail", set.detail);
    for (int row = 0; row < kRowCount; ++row) {
        if (!set.values[row])
            continue;
        // Caption and range go out as a comment above the value and are there for people; the
        // parser takes the row from the number alone. Row 7 holding 40 ends in the line "07=40".
        const ParameterRowDef &def = kParameterRows[row];
        out += QStringLiteral("# ") + QString::fromUtf8(def.caption);
        if (def.rangeLabel)
            out += QStringLiteral("  ") + QString::fromUtf8(def.rangeLabel);
        out += QStringLiteral("\n%1=%2\n").arg(RowNumberText(row)).arg(*set.values[row]);
    }
    return out.toUtf8();
}

ParameterSetBytes readParameterSetFile(const QString &path, const QString &displayName)
{
    using K = ParameterSetError::Kind;
    // Without a display name, errors show the path with the platform's own separators.
    const QString name = displayName.isEmpty() ? QDir::toNativeSeparators(path) : displayName;
    auto refused = [](ParameterSetError e) {
        return ParameterSetBytes{std::nullopt, std::move(e)};
    };
    SmallFileRead read = ReadSmallFile(path, kParameterSetMaxBytes);
    switch (read.failure) {
    case SmallFileRead::Failure::None:
        break;
    case SmallFileRead::Failure::System:
        return refused(systemError(K::CannotRead, name, read.error));
    case SmallFileRead::Failure::NotRegular:
        return refused(fileError(K::NotAFile, name, 0, {}));
    }
    // The bytes are handed on unchecked; header and rows are parseParameterSet's concern.
    return {std::move(read.bytes), {}};
}

ParameterSetResult loadParameterSetFile(const QString &path, const QString &displayName)
{
    ParameterSetBytes read = readParameterSetFile(path, displayName);
    if (!read.bytes)
        return failure(std::move(read.error));
    // The same fallback as in readParameterSetFile, so that read faults and parse faults name the
    // file alike.
    return parseParameterSet(*read.bytes,
                             displayName.isEmpty() ? QDir::toNativeSeparators(path) : displayName);
}

// An empty optional means the file was written; otherwise it holds the error.
std::optional<ParameterSetError> saveParameterSetFile(const QString &path, const ParameterSet &set)
{
    const AtomicWriteResult written = WriteFileAtomically(path, formatParameterSet(set));
    // Tested before the general failure, so that a refused target is reported as NotAFile, without
    // a system error number.
    if (written.refusal == AtomicWriteResult::Refusal::NotAFile)
        return fileError(ParameterSetError::Kind::NotAFile, QDir::toNativeSeparators(path), 0);
    if (!written)
        return systemError(ParameterSetError::Kind::CannotWrite, QDir::toNativeSeparators(path),
                           written.error);
    return std::nullopt;
}

// An empty text leaves its row out of the set and is no fault. The first text that is no value
// 0..255 ends the conversion, and no set is returned.
ParameterSetResult parameterSetFromTexts(const std::array<QString, kRowCount> &texts)
{
    ParameterSet set;
    for (int row = 0; row < kRowCount; ++row) {
        if (texts[row].isEmpty())
            continue;
        // Out of range on purpose, like the write transaction's default.
        const int value = StrToIntDef(texts[row], 300);
        // Text that is no number arrives here as 300, so this one test catches it together with
        // "256" and "-1".
        if (value < 0 || value > 255) {
            ParameterSetError e;
            e.kind = ParameterSetError::Kind::InvalidEdit;
            e.source = ParameterSetError::Source::Rows;
            e.row = row;
            e.detail = shortened(texts[row]);
            return failure(e);
        }
        set.values[row] = static_cast<std::uint8_t>(value);
    }
    return ParameterSetResult{std::move(set), {}};
}

// Rows whose standard value is -1 stay empty. Zero is a real value, hence the test for >= 0 in the
// loop.
ParameterSet standardParameterSet()
{
    ParameterSet set;
    for (int row = 0; row < kRowCount; ++row)
        if (kParameterRows[row].standardValue >= 0)
            set.values[row] = static_cast<std::uint8_t>(kParameterRows[row].standardValue);
    return set;
}

std::optional<RowRange> rowRange(int row)
{
    // Must come before the table is indexed. An empty result means either no such row or a row
    // without a range, such as the gate rows.
    if (row < 0 || row >= kRowCount)
        return std::nullopt;
    return kParameterRows[row].range;
}

ParameterComparison compareParameterTexts(const std::array<QString, kRowCount> &current,
                                          const ParameterSet &other)
{
    ParameterComparison c;
    for (int row = 0; row < kRowCount; ++row) {
        RowComparison &r = c.rows[row];
        // Filled in for every row, also those the other set lacks, so the result can be listed
        // whole; such rows are neither counted nor flagged.
        r.row = row;
        r.current = current[row];
        r.other = other.values[row];
        if (!r.other)
            continue;
        // Numbers are compared, not spellings: "07" matches 7. Text that is no number becomes 300,
        // which no stored byte equals, so it counts as different.
        ++c.compared;
        // Compared by the write conversion, which is what the controller would get.
        r.differs = current[row].isEmpty() || StrToIntDef(current[row], 300) != *r.other;
        const auto range = rowRange(row);
        // Only the other set's value is judged, not the current one. With a range of 241..253, 240
        // is a warning; a row without a range gives none.
        r.outOfRange = range && !range->contains(*r.other);
        // The flags add as 0 or 1, and one row may count in both totals.
        c.differing += r.differs;
        c.warnings += r.outOfRange;
    }
    return c;
}

// Not symmetric: a row only `other` has meets an empty text and counts as differing, while a row
// only `current` has is not compared.
ParameterComparison compareParameterSets(const ParameterSet &current, const ParameterSet &other)
{
    return compareParameterTexts(parameterTexts(current), other);
}

// The way back from parameterSetFromTexts: a row without a value gives an empty text, which that
// function skips again.
std::array<QString, kRowCount> parameterTexts(const ParameterSet &set)
{
    std::array<QString, kRowCount> texts;
    for (int row = 0; row < kRowCount; ++row)
        if (set.values[row])
            texts[row] = IntToStr(*set.values[row]);
    return texts;
}

// These words are part of the file format and must match operationOf; if one changes, files
// already saved with the old word read back as None.
QString parameterOperationName(ParameterOperation operation)
{
    switch (operation) {
    case ParameterOperation::Read:
        return QStringLiteral("read");
    case ParameterOperation::Write:
        return QStringLiteral("write");
    case ParameterOperation::Compare:
        return QStringLiteral("compare");
    case ParameterOperation::Save:
        return QStringLiteral("save");
    case ParameterOperation::Teach:
        return QStringLiteral("teach");
    case ParameterOperation::TeachUndo:
        return QStringLiteral("teach-undo");
    case ParameterOperation::PassTestStart:
        return QStringLiteral("pass-test-start");
    case ParameterOperation::PassTestEnd:
        return QStringLiteral("pass-test-end");
    // None has no word: the empty text makes formatParameterSet leave out the "Operation" line.
    case ParameterOperation::None:
        break;
    }
    return {};
}
