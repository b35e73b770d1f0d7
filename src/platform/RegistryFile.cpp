#include "platform/RegistryFile.h"

#include "platform/AtomicFile.h"
#include "platform/Bytes.h"
#include "platform/ConfigPaths.h"
#include "platform/SmallFile.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <optional>
#include <unordered_map>

namespace
{

constexpr char kHeader4[] = "REGEDIT4";
constexpr char kHeader5[] = "Windows Registry Editor Version 5.00";
// regedit's wrapping: no line of a hex list runs past 80 columns.
constexpr int kWrapColumn = 76;

// Serves for value names as well as key paths; both ignore case but keep the spelling they were
// stored with.
bool samePath(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool isBelow(const QString &path, const QString &ancestor)
{
    // The backslash test keeps siblings apart: "Root\AB" starts with "Root\A" but has "B" where
    // the separator should be. The length test demands at least one character after that separator
    // and also keeps the index in range.
    return path.size() > ancestor.size() + 1 && path.startsWith(ancestor, Qt::CaseInsensitive) &&
           path[ancestor.size()] == u'\\';
}

QString parentPath(const QString &path)
{
    const qsizetype cut = path.lastIndexOf(u'\\');
    // Empty for a path without a backslash, which ends the walk upwards in createKey.
    return cut < 0 ? QString() : path.left(cut);
}

[[noreturn]] void fail(const QString &fileName, int line, RegistryProblem problem,
                       const QString &detail = {})
{
    throw RegistryFileError(fileName, line, problem, detail);
}

// The file's text and whether it is the 5.00 form, whose binary texts are UTF-16LE.
struct DecodedText {
    QStringList lines;
    bool utf16Texts = false;
};

// The offset of the first byte that does not belong to well-formed UTF-8 (a cut
// character, also one cut by a line break or by the end of the text, an overlong
// form, a surrogate, a code point past U+10FFFF), or -1 when there is none.
qsizetype firstBadUtf8Byte(const QByteArray &bytes)
{
    const auto *b = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype size = bytes.size();
    for (qsizetype i = 0; i < size;) {
        const unsigned char c = b[i];
        int follow;
        // Only the second byte has special limits, set by some lead bytes below; later bytes may
        // be anything from 80 to BF.
        unsigned char low = 0x80, high = 0xBF; // the range of the second byte
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            follow = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            follow = 2;
            // E0 followed by less than A0 would be an overlong form, and ED followed by more than
            // 9F a surrogate: ED A0 80 would be U+D800.
            if (c == 0xE0)
                low = 0xA0;
            else if (c == 0xED)
                high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            follow = 3;
            // F0 followed by less than 90 would be overlong, and F4 followed by more than 8F would
            // lie past U+10FFFF.
            if (c == 0xF0)
                low = 0x90;
            else if (c == 0xF4)
                high = 0x8F;
        } else {
            // A continuation byte without a lead, C0 or C1 (which start only overlong forms), or
            // F5 and above.
            return i;
        }
        for (int k = 1; k <= follow; ++k) {
            // A character cut by the end is reported at its lead byte, as is one with a bad later
            // byte, so the line named is the one where it starts.
            if (i + k >= size)
                return i;
            const unsigned char f = b[i + k];
            if (k == 1 ? (f < low || f > high) : (f < 0x80 || f > 0xBF))
                return i;
        }
        i += follow + 1;
    }
    return -1;
}

int lineOfOffset(const QByteArray &bytes, qsizetype offset)
{
    return static_cast<int>(QByteArrayView(bytes).first(offset).count('\n')) + 1;
}

// The 1-based line of the first unpaired surrogate, or 0.
int firstLoneSurrogateLine(const QString &text)
{
    int line = 1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\n')
            ++line;
        else if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return line;
    }
    return 0;
}

QStringList decodeLines(const QByteArray &bytes, const QString &fileName)
{
    QString text;
    if (bytes.startsWith("\xFF\xFE")) {
        if (bytes.size() % 2 != 0)
            fail(fileName, 0, RegistryProblem::OddUtf16Length);
        // The decoder lets an unpaired surrogate through; written back as UTF-8 it
        // would become "?", a name changed behind the user's back.
        text = QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData() + 2),
                                  (bytes.size() - 2) / 2);
        if (const int line = firstLoneSurrogateLine(text))
            fail(fileName, line, RegistryProblem::UnpairedSurrogate);
    } else {
        const QByteArray body = bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
        if (const qsizetype bad = firstBadUtf8Byte(body); bad >= 0)
            fail(fileName, lineOfOffset(body, bad), RegistryProblem::NotUtf8);
        text = QString::fromUtf8(body);
    }
    QStringList lines = text.split(u'\n');
    for (QString &line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
    }
    return lines;
}

QString trimmedRight(const QString &s)
{
    // Leaves leading blanks alone, so an indented header line is not recognised.
    qsizetype end = s.size();
    while (end > 0 && s[end - 1].isSpace())
        --end;
    return s.left(end);
}

// Reads a quoted text starting at s[pos] == '"'; only \\ and \" are escapes.
// On return pos is just past the closing quote.
QString parseQuoted(const QString &s, qsizetype &pos, const QString &fileName, int line)
{
    QString out;
    ++pos;
    while (pos < s.size()) {
        const QChar c = s[pos++];
        if (c == u'"')
            return out;
        if (c == u'\\') {
            if (pos >= s.size() || (s[pos] != u'\\' && s[pos] != u'"'))
                fail(fileName, line, RegistryProblem::UnknownEscape);
            out += s[pos++];
        } else {
            out += c;
        }
    }
    fail(fileName, line, RegistryProblem::UnclosedQuote);
}

void skipBlanks(const QString &s, qsizetype &pos)
{
    while (pos < s.size() && (s[pos] == u' ' || s[pos] == u'\t'))
        ++pos;
}

bool parseHexNumber(QStringView digits, int maxDigits, std::uint32_t &value)
{
    // The digit limit also prevents overflow: callers allow at most 8 digits, which just fill 32
    // bits. `value` may hold a partial number after a failure and must not be used then.
    if (digits.isEmpty() || digits.size() > maxDigits)
        return false;
    value = 0;
    for (QChar c : digits) {
        const int d = HexDigitValue(c);
        if (d < 0)
            return false;
        value = value * 16 + static_cast<std::uint32_t>(d);
    }
    return true;
}

QByteArray parseHexList(const QString &list, const QString &fileName, int line)
{
    QByteArray out;
    if (list.trimmed().isEmpty())
        return out;
    const QStringList items = list.split(u',');
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QString item = items[i].trimmed();
        if (item.isEmpty() && i == items.size() - 1 && i > 0)
            break; // a trailing comma
        std::uint32_t byte = 0;
        if (!parseHexNumber(item, 2, byte))
            fail(fileName, line, RegistryProblem::NotAHexByte, item);
        out.append(static_cast<char>(byte));
    }
    return out;
}

// UTF-16LE bytes of a 5.00 file's binary text into the UTF-8 bytes the program
// sees; an odd length is not a text and stays as it is. An unpaired surrogate has
// no UTF-8 form: nothing is returned for it.
std::optional<QByteArray> utf16ToUtf8(const QByteArray &data)
{
    if (data.size() % 2 != 0)
        return data;
    std::u16string units;
    units.reserve(data.size() / 2);
    // Units are put together from their low byte first, so 41 00 becomes "A" and ends up as the
    // single byte 41.
    for (qsizetype i = 0; i < data.size(); i += 2)
        units.push_back(static_cast<char16_t>(FromLittleEndian(data.mid(i, 2))));
    const QString text = QString::fromUtf16(units.data(), static_cast<qsizetype>(units.size()));
    // The line number means nothing for a value's text; only whether it is 0 counts here.
    if (firstLoneSurrogateLine(text) != 0)
        return std::nullopt;
    return text.toUtf8();
}

bool isTextType(std::uint32_t type)
{
    // The types whose bytes are characters, and so need converting in a 5.00 file; other types
    // keep their bytes as written.
    return type == regtype::REG_SZ || type == regtype::REG_EXPAND_SZ ||
           type == regtype::REG_MULTI_SZ;
}

class Parser
{
  public:
    Parser(const QStringList &lines, const QString &fileName) : lines_(lines), fileName_(fileName)
    {
    }

    std::vector<RegKey> run()
    {
        qsizetype i = 0;
        while (i < lines_.size() && lines_[i].trimmed().isEmpty())
            ++i;
        const QString header = i < lines_.size() ? trimmedRight(lines_[i]) : QString();
        if (header == QLatin1String(kHeader4))
            utf16Texts_ = false;
        else if (header == QLatin1String(kHeader5))
            utf16Texts_ = true;
        else
            fail(fileName_, static_cast<int>(i < lines_.size() ? i + 1 : 1),
                 RegistryProblem::NoHeader);
        for (++i; i < lines_.size(); ++i) {
            const QString line = lines_[i].trimmed();
            const int number = static_cast<int>(i + 1);
            if (line.isEmpty() || line.startsWith(u';'))
                continue;
            if (line.startsWith(u'['))
                keyLine(line, number);
            else if (line.startsWith(u'"') || line.startsWith(u'@'))
                valueLine(line, i);
            else
                fail(fileName_, number, RegistryProblem::NeitherKeyNorValue);
        }
        return std::move(keys_);
    }

  private:
    void keyLine(const QString &line, int number)
    {
        if (!line.endsWith(u']'))
            fail(fileName_, number, RegistryProblem::KeyNotClosed);
        const QString path = line.mid(1, line.size() - 2);
        if (path.startsWith(u'-'))
            fail(fileName_, number, RegistryProblem::DeletesKey);
        if (path.isEmpty() || path.split(u'\\').contains(QString()))
            fail(fileName_, number, RegistryProblem::NotAKeyPath, path);
        // Indexed by the folded spelling, so a file reads in time linear in its
        // keys and values.
        const auto [at, added] =
            keyIndex_.try_emplace(path.toCaseFolded(), static_cast<int>(keys_.size()));
        current_ = at->second;
        if (added) {
            keys_.push_back(RegKey{path, {}});
            valueIndex_.emplace_back();
        }
    }

    // `i` is the line's index; a hex list may take the following lines too.
    void valueLine(const QString &line, qsizetype &i)
    {
        const int number = static_cast<int>(i + 1);
        if (current_ < 0)
            fail(fileName_, number, RegistryProblem::ValueBeforeKey);
        RegValue value;
        qsizetype pos = 0;
        if (line[0] == u'@')
            pos = 1;
        else
            value.name = parseQuoted(line, pos, fileName_, number);
        skipBlanks(line, pos);
        if (pos >= line.size() || line[pos] != u'=')
            fail(fileName_, number, RegistryProblem::NoEquals);
        ++pos;
        skipBlanks(line, pos);
        const QString data = line.mid(pos);
        if (data.startsWith(u'"')) {
            qsizetype p = 0;
            const QString text = parseQuoted(data, p, fileName_, number);
            if (!data.mid(p).trimmed().isEmpty())
                fail(fileName_, number, RegistryProblem::TextAfterQuote);
            value.type = regtype::REG_SZ;
            value.data = regTextData(text);
        } else if (data.startsWith(QLatin1String("dword:"), Qt::CaseInsensitive)) {
            std::uint32_t number32 = 0;
            if (!parseHexNumber(QStringView(data).mid(6).trimmed(), 8, number32))
                fail(fileName_, number, RegistryProblem::BadDword);
            value.type = regtype::REG_DWORD;
            value.data.resize(4);
            for (int b = 0; b < 4; ++b)
                value.data[b] = static_cast<char>((number32 >> (8 * b)) & 0xFF);
        } else if (data.startsWith(QLatin1String("hex"), Qt::CaseInsensitive)) {
            hexValue(data, i, value);
        } else if (data == QLatin1String("-")) {
            fail(fileName_, number, RegistryProblem::DeletesValue);
        } else {
            fail(fileName_, number, RegistryProblem::UnknownData);
        }
        RegKey &key = keys_[static_cast<size_t>(current_)];
        auto &names = valueIndex_[static_cast<size_t>(current_)];
        const auto [at, added] = names.try_emplace(value.name.toCaseFolded(), key.values.size());
        if (!added) {
            RegValue &old = key.values[at->second];
            old.type = value.type;
            old.data = std::move(value.data);
            return;
        }
        key.values.push_back(std::move(value));
    }

    void hexValue(const QString &data, qsizetype &i, RegValue &value)
    {
        const int number = static_cast<int>(i + 1);
        qsizetype pos = 3;
        value.type = regtype::REG_BINARY;
        if (pos < data.size() && data[pos] == u'(') {
            const qsizetype close = data.indexOf(u')', pos);
            std::uint32_t type = 0;
            if (close < 0 ||
                !parseHexNumber(QStringView(data).mid(pos + 1, close - pos - 1), 8, type))
                fail(fileName_, number, RegistryProblem::BadHexType);
            value.type = type;
            pos = close + 1;
        }
        if (pos >= data.size() || data[pos] != u':')
            fail(fileName_, number, RegistryProblem::NoHexColon);
        QString list = trimmedRight(data.mid(pos + 1));
        while (list.endsWith(u'\\')) {
            list.chop(1);
            // A cut-off file ends in a continuation with nothing after it.
            if (++i >= lines_.size() || lines_[i].trimmed().isEmpty())
                fail(fileName_, number, RegistryProblem::HexListBreaksOff);
            list += lines_[i].trimmed();
        }
        value.data = parseHexList(list, fileName_, number);
        if (utf16Texts_ && isTextType(value.type)) {
            const std::optional<QByteArray> utf8 = utf16ToUtf8(value.data);
            if (!utf8)
                fail(fileName_, number, RegistryProblem::TextUnpairedSurrogate);
            value.data = *utf8;
        }
    }

    const QStringList &lines_;
    const QString &fileName_;
    std::vector<RegKey> keys_;
    // Maps a case-folded path to its index in keys_. Indexes stay valid when the vector grows,
    // where pointers would not.
    std::unordered_map<QString, int> keyIndex_;
    std::vector<std::unordered_map<QString, size_t>> valueIndex_; // per key
    int current_ = -1;
    bool utf16Texts_ = false;
};

QString quoted(const QString &text)
{
    // The inverse of parseQuoted: exactly the two characters it accepts after a backslash are
    // escaped.
    QString out = QStringLiteral("\"");
    for (QChar c : text) {
        if (c == u'\\' || c == u'"')
            out += u'\\';
        out += c;
    }
    out += u'"';
    return out;
}

// The text a REG_SZ value shows in the string form, when that form gives its bytes
// back exactly.
bool stringForm(const RegValue &value, QString &text)
{
    // Needs exactly one NUL, at the very end, because the parser adds that one itself. An empty
    // value or one with an inner NUL has to be written as a hex list to keep its bytes.
    if (value.type != regtype::REG_SZ || value.data.isEmpty() ||
        value.data.indexOf('\0') != value.data.size() - 1)
        return false;
    const QByteArray body = value.data.left(value.data.size() - 1);
    text = QString::fromUtf8(body);
    // Bytes that are not valid UTF-8 decode to replacement characters and so fail the comparison.
    // A line break would split the value's line, which the parser cannot join again.
    return text.toUtf8() == body && !text.contains(u'\n') && !text.contains(u'\r');
}

void appendHexList(QByteArray &out, const QByteArray &prefix, const QByteArray &data)
{
    out += prefix;
    // The first line is counted with its name and type prefix, so a long name leaves room for
    // fewer bytes.
    qsizetype column = prefix.size();
    static const char digits[] = "0123456789abcdef";
    for (qsizetype j = 0; j < data.size(); ++j) {
        const auto b = static_cast<unsigned char>(data[j]);
        out += digits[b >> 4];
        out += digits[b & 0xF];
        column += 2;
        if (j + 1 < data.size()) {
            out += ',';
            ++column;
            // Checked after each byte and its comma, 3 columns together. A line at 76 still takes
            // one more, reaching 79, and the backslash makes 80. After the two blanks of a
            // continuation line, 25 bytes reach 77 and end it.
            if (column > kWrapColumn) {
                out += "\\\n  ";
                column = 2;
            }
        }
    }
    out += '\n';
}

QByteArray valueLine(const RegValue &value)
{
    QByteArray out = value.name.isEmpty() ? QByteArray("@") : quoted(value.name).toUtf8();
    out += '=';
    QString text;
    if (stringForm(value, text)) {
        out += quoted(text).toUtf8() + '\n';
    } else if (value.type == regtype::REG_DWORD && value.data.size() == 4) {
        const auto n = static_cast<std::uint32_t>(FromLittleEndian(value.data));
        // Padded to eight digits: 10 is written as dword:0000000a.
        out += "dword:" + QByteArray::number(n, 16).rightJustified(8, '0') + '\n';
    } else {
        // The type goes out in hexadecimal, as hexValue reads it; a REG_SZ that has no string form
        // becomes "hex(1):".
        const QByteArray prefix = value.type == regtype::REG_BINARY
                                      ? QByteArray("hex:")
                                      : "hex(" + QByteArray::number(value.type, 16) + "):";
        const QByteArray head = out + prefix;
        // `head` already holds the name and "=", so keeping them in `out` would write them twice.
        out.clear();
        appendHexList(out, head, value.data);
    }
    return out;
}

// Removes the temporary files ("registry.reg.XXXXXX") that a writer killed before
// its rename left behind. A file touched in the last minute may be another
// copy's save in progress and stays.
void removeLeftTemporaries(const QString &fileName)
{
    const QFileInfo target(fileName);
    const QString prefix = target.fileName() + u'.';
    const QDateTime stale = QDateTime::currentDateTime().addSecs(-60);
    // Six question marks match exactly six characters, so "registry.reg.backup1" and other longer
    // or shorter names are not touched.
    QDirIterator it(target.absolutePath(), {prefix + QStringLiteral("??????")},
                    QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    while (it.hasNext()) {
        const QFileInfo left(it.next());
        if (left.isFile() && !left.isSymLink() && left.lastModified() < stale)
            QFile::remove(left.absoluteFilePath());
    }
}

} // namespace

QString ShownInMessage(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Control characters would garble a message or break its line; a tab is shown as \x09.
        if (u < 0x20 || u == 0x7F)
            out += QStringLiteral("\\x%1").arg(u, 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

QByteArray regTextData(const QString &text)
{
    // The NUL counts as part of the data, so "ab" gives 3 bytes and an empty text 1.
    QByteArray data = text.toUtf8();
    data.append('\0');
    return data;
}

bool RegistryTree::keyExists(const QString &path) const
{
    for (const RegKey &key : keys_) {
        // A key also exists when only a key below it is listed: "Root\A\B" alone makes "Root\A"
        // exist. findKey is stricter and wants the key's own entry.
        if (samePath(key.path, path) || isBelow(key.path, path))
            return true;
    }
    return false;
}

const RegKey *RegistryTree::findKey(const QString &path) const
{
    for (const RegKey &key : keys_) {
        if (samePath(key.path, path))
            return &key;
    }
    return nullptr;
}

RegKey *RegistryTree::findKey(const QString &path)
{
    // Reuses the const search; casting the result is allowed because this overload is called on a
    // tree that is not const.
    return const_cast<RegKey *>(std::as_const(*this).findKey(path));
}

// Adds the key where it belongs among its relatives: before the first key below it, else after the
// last key of its nearest listed ancestor's branch, else at the end. With Root, Root\A and Other
// listed, Root\B goes between Root\A and Other. False means the key already had its own entry and
// nothing changed.
bool RegistryTree::createKey(const QString &path)
{
    if (findKey(path))
        return false;
    auto where = keys_.end();
    for (auto it = keys_.begin(); it != keys_.end(); ++it) {
        if (isBelow(it->path, path)) {
            // Inserting invalidates the iterators, so the function leaves at once.
            keys_.insert(it, RegKey{path, {}});
            return true;
        }
    }
    for (QString ancestor = parentPath(path); !ancestor.isEmpty();
         ancestor = parentPath(ancestor)) {
        bool found = false;
        for (auto it = keys_.begin(); it != keys_.end(); ++it) {
            // The scan runs on after a match so that the last one counts; stopping at the first
            // would put the new key ahead of its older siblings.
            if (samePath(it->path, ancestor) || isBelow(it->path, ancestor)) {
                where = it + 1;
                found = true;
            }
        }
        if (found)
            break;
    }
    keys_.insert(where, RegKey{path, {}});
    return true;
}

// Null means that the key or the value is missing. The pointer leads into the tree and holds only
// until the tree is changed.
const RegValue *RegistryTree::findValue(const QString &keyPath, const QString &name) const
{
    const RegKey *key = findKey(keyPath);
    if (!key)
        return nullptr;
    for (const RegValue &value : key->values) {
        if (samePath(value.name, name))
            return &value;
    }
    return nullptr;
}

void RegistryTree::setValue(const QString &keyPath, const RegValue &value)
{
    RegKey *key = findKey(keyPath);
    if (!key) {
        // Unlike createKey this puts a missing key at the end; call createKey first to have it
        // placed beside its relatives.
        keys_.push_back(RegKey{keyPath, {}});
        key = &keys_.back();
    }
    for (RegValue &old : key->values) {
        if (samePath(old.name, value.name)) {
            // Only type and data are replaced, so a value keeps its position and the spelling of
            // its name.
            old.type = value.type;
            old.data = value.data;
            return;
        }
    }
    key->values.push_back(value);
}

RegistryTree RegistryTree::fromKeys(std::vector<RegKey> keys)
{
    RegistryTree tree;
    tree.keys_ = std::move(keys);
    return tree;
}

namespace
{
std::string logText(const QString &fileName, int line, RegistryProblem problem)
{
    return QStringLiteral("%1:%2: registry file problem %3")
        .arg(ShownInMessage(fileName))
        .arg(line)
        .arg(static_cast<int>(problem))
        .toStdString();
}
} // namespace

RegistryFileError::RegistryFileError(const QString &fileName, int line, RegistryProblem problem,
                                     const QString &detail, int systemError)
    : ERegistryException(logText(fileName, line, problem)), fileName_(fileName), line_(line),
      problem_(problem), detail_(detail), systemError_(systemError)
{
}

RegistryTree parseRegistryText(const QByteArray &bytes, const QString &fileName)
{
    // Kept in a local variable because Parser only refers to the lines.
    const QStringList lines = decodeLines(bytes, fileName);
    return RegistryTree::fromKeys(Parser(lines, fileName).run());
}

QByteArray writeRegistryText(const RegistryTree &tree)
{
    // The REGEDIT4 form is used for each save, so a file read in the 5.00 form changes to it then.
    // Hex texts can therefore go out as the UTF-8 bytes held in the tree.
    QByteArray out = QByteArray(kHeader4) + "\n\n";
    for (const RegKey &key : tree.keys()) {
        out += '[' + key.path.toUtf8() + "]\n";
        for (const RegValue &value : key.values)
            out += valueLine(value);
        out += '\n';
    }
    return out;
}

RegistryTree loadRegistryFile(const QString &fileName)
{
    const SmallFileRead read = ReadSmallFile(fileName, kMaxRegistryFileSize);
    switch (read.failure) {
    case SmallFileRead::Failure::None:
        break;
    case SmallFileRead::Failure::System:
        // No file yet is an empty store; a link that leads nowhere is not.
        if (read.error == ENOENT && !QFileInfo(fileName).isSymLink())
            return {};
        throw RegistryFileError(fileName, 0, RegistryProblem::CannotRead, {}, read.error);
    case SmallFileRead::Failure::NotRegular:
        fail(fileName, 0, RegistryProblem::NotARegularFile);
    }
    if (read.bytes.size() > kMaxRegistryFileSize)
        fail(fileName, 0, RegistryProblem::TooLarge);
    return parseRegistryText(read.bytes, fileName);
}

bool saveRegistryFile(const QString &fileName, const RegistryTree &tree)
{
    // The folder has to be there before a file can be written in it. Mode 0600 below lets only the
    // owner read and write the settings.
    if (!MakePrivateFolder(QFileInfo(fileName).absolutePath()))
        return false;
    if (!WriteFileAtomically(fileName, writeRegistryText(tree), 0600))
        return false;
    // Old temporaries are cleared only once the new file is in place, and failing to remove one
    // does not turn the save into a failure.
    removeLeftTemporaries(fileName);
    return true;
}
