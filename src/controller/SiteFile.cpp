/*
 * Reads, checks and writes the site file: a head with the site's name and template, then one
 * bracketed section for each turnstile. Bytes go through Parser, which builds a Site and also
 * keeps every source line; loading then compares the devices behind the ports and fills in the
 * templates. Saving runs the other way: checkSite tests the edited site, Writer lays its values
 * over the kept lines so that comments and unchanged lines survive, and the result is parsed again
 * before it replaces the file. The link between both halves is a turnstile's origin, the index of
 * its section in the source. Failures come back as a SiteFileError and nothing here throws on its
 * own account.
 */
#include "controller/SiteFile.h"

#include "controller/SmallText.h"
#include "platform/AtomicFile.h"
#include "platform/FileSystem.h"
#include "platform/NetPort.h"
#include "platform/PortDevice.h"
#include "platform/SmallFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>

namespace
{

using Kind = SiteFileError::Kind;

// Offending text quoted in an error is cut short: a line may be 256 KiB long.
QString shortened(const QString &s)
{
    return Shortened(s, kSiteNameMaxLength); // a whole name, at least
}

// A tab inside a value is a blank like any other; every other control character
// would break the line it stands on, or the technician's terminal.
bool hasControl(const QString &s)
{
    return std::any_of(s.begin(), s.end(),
                       [](QChar c) { return c != u'\t' && c.category() == QChar::Other_Control; });
}

// Counts a surrogate pair once by skipping its low half, so the length limit is in characters and
// not in UTF-16 units: a letter followed by one emoji is three QChars but counts as 2.
int codePoints(const QString &s)
{
    int n = 0;
    for (QChar c : s)
        n += !c.isLowSurrogate();
    return n;
}

// Leaves file, line and turnstile unset; the callers fill in what they know, and Parser::run
// relies on a line of 0 meaning that none was given.
SiteFileError makeError(Kind kind, const QString &detail = {})
{
    SiteFileError e;
    e.kind = kind;
    e.detail = detail;
    return e;
}

// Shared by the site name and the turnstile names, in the reader as well as in checkSite. The
// control test comes first so that such a name is reported by the word "name" and its raw text is
// not put into the error's detail. An empty name fails by its length, and one with outer blanks
// fails because trimming would change it.
std::optional<SiteFileError> checkName(const QString &name)
{
    if (hasControl(name))
        return makeError(Kind::ControlCharacter, QStringLiteral("name"));
    const int n = codePoints(name);
    if (n < 1 || n > kSiteNameMaxLength || name != TrimmedBlanks(name))
        return makeError(Kind::BadName, shortened(name));
    return std::nullopt;
}

// What makes two port texts the same line by their text alone; the load
// follows links for the rest.
struct PortIdentity {
    QString key;   // equal keys: one line
    QString shown; // what the technician is told they share
};

// One to nine digits without a leading zero, in any letter case: "com3" matches, "COM0" and
// "COM03" do not. Nine digits are at most 999999999, so the toUInt in checkPort cannot overflow.
const QRegularExpression &comName()
{
    static const QRegularExpression re(QStringLiteral("^com([1-9][0-9]{0,8})$"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

// Checks a port text as --port takes it and gives its identity.
std::optional<SiteFileError> checkPort(const QString &port, PortIdentity *identity = nullptr)
{
    // The prefix of each key keeps the three kinds of port apart, so a path can never equal a COM
    // name or an endpoint. Keys are normalised where the text is not: "com3" and "COM3" both give
    // "com:COM3", and "/dev//ttyS0" gives "path:/dev/ttyS0". The caller's identity is written only
    // when the port is accepted.
    PortIdentity id;
    const std::string text = port.toStdString();
    if (LooksLikeNetAddress(text)) {
        const NetAddressParse parse = ParseNetAddress(text);
        if (!parse.address) {
            SiteFileError e = makeError(Kind::BadAddress, shortened(port));
            e.addressError = parse.error;
            return e;
        }
        // The network port itself, whichever scheme speaks to it.
        id.shown = QString::fromStdString(parse.address->Endpoint());
        id.key = QStringLiteral("net:") + id.shown;
    } else if (const QRegularExpressionMatch m = comName().match(port); m.hasMatch()) {
        id.shown = QStringLiteral("COM") + QString::number(m.captured(1).toUInt());
        id.key = QStringLiteral("com:") + id.shown;
    } else if (port.startsWith(u'/')) {
        id.shown = QDir::cleanPath(port);
        id.key = QStringLiteral("path:") + id.shown;
    } else {
        return makeError(Kind::NotAPort, shortened(port));
    }
    if (identity)
        *identity = id;
    return std::nullopt;
}

// Plain digits only, so a sign, a blank or a decimal point is refused. The limit of 9 characters
// keeps toInt within an int before the range is tested. Leading zeros pass: "09600" is 9600, which
// is why Writer compares numbers and not texts.
std::optional<int> baudOf(const QString &text)
{
    if (text.isEmpty() || text.size() > 9)
        return std::nullopt;
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    const int baud = text.toInt();
    if (baud < 1 || baud > kSiteMaxBaud)
        return std::nullopt;
    return baud;
}

// Exactly "yes" or "no" in lower case; no value means the text is neither, which is different from
// a gate that is off.
std::optional<bool> gateOf(const QString &text)
{
    if (text == u"yes")
        return true;
    if (text == u"no")
        return false;
    return std::nullopt;
}

QString gateText(bool gate)
{
    return gate ? QStringLiteral("yes") : QStringLiteral("no");
}

// The value of a "key = value" line, as the reader takes it.
QString valueOfLine(const QString &text)
{
    // Only the first "=" separates, so "note = a=b" has the value "a=b". Parser::key splits in the
    // same way, and Writer depends on that when it decides whether a line is unchanged.
    const qsizetype eq = text.indexOf(u'=');
    return eq < 0 ? QString() : TrimmedBlanks(QStringView(text).mid(eq + 1));
}

// The line (1-based) of `key` in `section` of the source; 0 when there is none.
int keyLine(const SiteSource &source, int section, const QString &key)
{
    // The parser records exactly one entry for each line it accepts, the header included, so entry
    // i is line i + 1. Section -1 asks for a key of the head.
    for (std::size_t i = 0; i < source.lines.size(); ++i) {
        const SiteSourceLine &l = source.lines[i];
        if (l.kind == SiteSourceLine::Kind::Key && l.section == section && l.key == key)
            return static_cast<int>(i) + 1;
    }
    return 0;
}

// Goes through the lines once and stops at the first error. An instance serves one run: the maps
// carry over from line to line, and run() moves the finished site out.
class Parser
{
  public:
    explicit Parser(const QString &displayName) : name_(displayName) {}

    SiteFileResult run(const QByteArray &bytes);

  private:
    std::optional<SiteFileError> line(const QString &text);
    std::optional<SiteFileError> section(const QString &text, const QString &trimmed);
    std::optional<SiteFileError> key(const QString &text);
    std::optional<SiteFileError> headKey(const QString &key, const QString &value);
    std::optional<SiteFileError> turnstileKey(const QString &key, const QString &value);
    std::optional<SiteFileError> endOfSection();

    // Stamps the display name on the error and returns no site, so a caller never sees a partly
    // read one.
    SiteFileResult failure(SiteFileError e) const
    {
        e.file = name_;
        return SiteFileResult{std::nullopt, std::move(e)};
    }

    QString name_;
    Site site_;
    int line_ = 0;
    // -1 while in the head; afterwards the index of the present section, which is also its index
    // in site_.turnstiles as both grow together in section().
    int section_ = -1;
    bool named_ = false;
    QHash<QString, int> keys_;  // the keys of the head or of the present section, by line
    QHash<QString, int> names_; // turnstile names, by the line of their section
    // Unlike keys_, this and names_ are not cleared at a new section, because they find duplicates
    // across the whole file.
    QHash<QString, std::pair<int, int>> lines_; // port identity: turnstile index, port line
};

SiteFileResult Parser::run(const QByteArray &bytes)
{
    if (bytes.size() > kSiteFileMaxBytes)
        return failure(makeError(Kind::TooLarge));
    SmallTextLines lines(bytes);
    SmallTextLines::Line next;
    while (lines.next(next)) {
        line_ = next.number;
        // The first line decides the line ending for the whole file; Writer then ends every line
        // that way, also in a file that mixed the two.
        if (next.cr && line_ == 1)
            site_.source.crlf = true;
        auto fail = [&](SiteFileError e) {
            if (e.line == 0) // a turnstile without a port is named at its section
                e.line = line_;
            return failure(std::move(e));
        };
        if (!next.valid)
            return fail(makeError(Kind::NotText));
        const QString &text = next.text;
        if (line_ == 1) {
            QString version;
            switch (CheckHeader(text, QLatin1String(kSiteFileHeader),
                                QStringLiteral("MORVALIN-SITE"), &version)) {
            case SmallTextHeader::Ours:
                break;
            case SmallTextHeader::OtherVersion:
                return fail(makeError(Kind::UnknownVersion, shortened(version)));
            case SmallTextHeader::Missing:
                return fail(makeError(Kind::MissingHeader));
            }
            // The header takes entry 0 of the source. Writer counts on this: it writes the header
            // itself and starts copying at entry 1.
            site_.source.lines.push_back({SiteSourceLine::Kind::Header, text, -1, {}});
            continue;
        }
        if (auto error = line(text))
            return fail(*error);
    }
    // No further section header follows the last section, so its port is checked here. The error
    // already carries the line of the section, hence failure() and not the lambda, which exists
    // only inside the loop.
    if (auto error = endOfSection())
        return failure(*error);
    if (!named_)
        return failure(makeError(Kind::MissingName));
    return SiteFileResult{std::move(site_), {}};
}

// Sorts a line by its first character after blanks. Blank lines and comments are recorded with the
// section they stand in, so that Writer can put them back; a "#" later in a line starts no comment
// and belongs to the value.
std::optional<SiteFileError> Parser::line(const QString &text)
{
    const QString trimmed = TrimmedBlanks(text);
    if (trimmed.isEmpty() || trimmed.startsWith(u'#')) {
        site_.source.lines.push_back({SiteSourceLine::Kind::Other, text, section_, {}});
        return std::nullopt;
    }
    if (trimmed.startsWith(u'['))
        return section(text, trimmed);
    if (auto error = key(text))
        return error;
    return std::nullopt;
}

std::optional<SiteFileError> Parser::section(const QString &text, const QString &trimmed)
{
    // The previous section is closed before this header is looked at, so its missing port is
    // reported ahead of any error in the new header.
    if (auto error = endOfSection())
        return error;
    // A name holds anything but "]", so the first "]" closes it and ends the line.
    const qsizetype close = trimmed.indexOf(u']');
    // The closing bracket must be the last character: "[A]" has it at 2 with a size of 3 and
    // passes, while "[A] x" has it at 2 with a size of 5 and fails, as does a line without one.
    if (close < 0 || close != trimmed.size() - 1)
        return makeError(Kind::BadSection, shortened(trimmed));
    const QString name = TrimmedBlanks(QStringView(trimmed).mid(1, close - 1));
    if (auto error = checkName(name)) {
        error->turnstile = hasControl(name) ? QString() : name;
        return error;
    }
    if (const auto first = names_.constFind(name); first != names_.cend()) {
        SiteFileError e = makeError(Kind::DuplicateName, shortened(name));
        e.turnstile = name;
        e.firstLine = *first;
        return e;
    }
    names_.insert(name, line_);
    // The counter, the cleared key map and the new turnstile change together, after all checks.
    // From here on back() is the turnstile that the following keys belong to.
    ++section_;
    keys_.clear();
    SiteTurnstile t;
    t.name = name;
    t.origin = section_;
    t.line = line_;
    site_.turnstiles.push_back(std::move(t));
    site_.source.lines.push_back({SiteSourceLine::Kind::Section, text, section_, {}});
    return std::nullopt;
}

// Port is the one key a turnstile cannot do without. This looks at keys_, so it must run before
// section() clears it; in the head there is nothing to check.
std::optional<SiteFileError> Parser::endOfSection()
{
    if (section_ < 0)
        return std::nullopt;
    if (!keys_.contains(QStringLiteral("port"))) {
        const SiteTurnstile &t = site_.turnstiles.back();
        SiteFileError e = makeError(Kind::MissingPort);
        e.turnstile = t.name;
        e.line = t.line;
        return e;
    }
    return std::nullopt;
}

std::optional<SiteFileError> Parser::key(const QString &text)
{
    const qsizetype eq = text.indexOf(u'=');
    const QString key = eq < 0 ? QString() : TrimmedBlanks(QStringView(text).left(eq));
    // Both a line without "=" and one with nothing before it, such as "= 5", end here.
    if (eq < 0 || key.isEmpty())
        return makeError(Kind::NotAKey, shortened(TrimmedBlanks(text)));
    const QString value = TrimmedBlanks(QStringView(text).mid(eq + 1));
    const QString turnstile = section_ < 0 ? QString() : site_.turnstiles.back().name;
    auto withTurnstile = [&](std::optional<SiteFileError> e) {
        if (e)
            e->turnstile = turnstile;
        return e;
    };
    static const QStringList kHeadKeys = {QStringLiteral("name"), QStringLiteral("template")};
    static const QStringList kTurnstileKeys = {QStringLiteral("port"), QStringLiteral("baud"),
                                               QStringLiteral("gate"), QStringLiteral("template"),
                                               QStringLiteral("note")};
    // The allowed keys depend on the place: "template" is valid in both, "name" only in the head.
    // Keys are compared exactly, so "Port" is unknown.
    if (!(section_ < 0 ? kHeadKeys : kTurnstileKeys).contains(key))
        return withTurnstile(makeError(Kind::UnknownKey, shortened(key)));
    if (const auto first = keys_.constFind(key); first != keys_.cend()) {
        SiteFileError e = makeError(Kind::DuplicateKey, key);
        e.firstLine = *first;
        return withTurnstile(e);
    }
    // Recorded before the value is checked, which does no harm because a bad value ends the parse.
    keys_.insert(key, line_);
    if (hasControl(value))
        return withTurnstile(makeError(Kind::ControlCharacter, key));
    if (auto error = section_ < 0 ? headKey(key, value) : turnstileKey(key, value))
        return withTurnstile(error);
    // Only an accepted key line enters the source, in its original text, with the bare key beside
    // it for lookups.
    site_.source.lines.push_back({SiteSourceLine::Kind::Key, text, section_, key});
    return std::nullopt;
}

std::optional<SiteFileError> Parser::headKey(const QString &key, const QString &value)
{
    if (key == u"name") {
        if (auto error = checkName(value))
            return error;
        site_.name = value;
        named_ = true;
    } else {
        // A template line must name a file; to have none, the line is left out. Writer keeps to
        // this by dropping the line when the value is empty.
        if (value.isEmpty())
            return makeError(Kind::EmptyValue, key);
        site_.templateFile = value;
    }
    return std::nullopt;
}

std::optional<SiteFileError> Parser::turnstileKey(const QString &key, const QString &value)
{
    SiteTurnstile &t = site_.turnstiles.back();
    if (key == u"port") {
        PortIdentity id;
        if (auto error = checkPort(value, &id))
            return error;
        // Compares identities, not texts, so "com3" in one section and "COM3" in another are the
        // same line. The stored turnstile index and line number let the error name the earlier of
        // the two.
        if (const auto first = lines_.constFind(id.key); first != lines_.cend()) {
            SiteFileError e = makeError(Kind::SameLine, id.shown);
            e.other = site_.turnstiles[first->first].name;
            e.firstLine = first->second;
            return e;
        }
        lines_.insert(id.key, {static_cast<int>(site_.turnstiles.size()) - 1, line_});
        // Kept as typed, not in its normalised form, so that saving an untouched site changes
        // nothing.
        t.port = value;
    } else if (key == u"baud") {
        const auto baud = baudOf(value);
        if (!baud)
            return makeError(Kind::BadBaud, shortened(value));
        t.baud = *baud;
    } else if (key == u"gate") {
        const auto gate = gateOf(value);
        if (!gate)
            return makeError(Kind::BadGate, shortened(value));
        t.gate = *gate;
    } else if (key == u"template") {
        if (value.isEmpty())
            return makeError(Kind::EmptyValue, key);
        t.templateFile = value;
    } else {
        // The key list in key() leaves only "note" here; it may be empty.
        t.note = value;
    }
    return std::nullopt;
}

// --- what needs the system: links, devices, templates ---

// Two turnstiles whose ports lead to one existing device, or to one device
// server's address, share a line. A link that leads nowhere names no device yet:
// several spare COMn commonly lead to the same missing path, so only their texts
// were compared.
std::optional<PortIdentity> resolvedIdentity(const QString &port)
{
    // A network port is settled first, since it has no file node: it is compared by its endpoint,
    // whether given directly or reached through a link.
    if (const std::optional<NetPortName> net = NetPortOf(port)) {
        if (!net->address)
            return std::nullopt;
        const QString endpoint = QString::fromStdString(net->address->Endpoint());
        return PortIdentity{QStringLiteral("net:") + endpoint, endpoint};
    }
    const std::optional<QString> path = ResolvePortName(port);
    if (!path)
        return std::nullopt;
    const std::optional<FileNode> node = FileNodeAt(*path);
    if (!node)
        return std::nullopt;
    const QString shown = PortTargetOf(port);
    // A character device is known by its device numbers, so two links or two nodes for the same
    // device agree: COM1 and COM2 both leading to a device 4:64 give "chr:4:64". The other prefix
    // keeps any other kind of node with equal numbers from matching it.
    if (node->type == FileNode::Type::CharacterDevice)
        return PortIdentity{QStringLiteral("chr:%1:%2").arg(node->major).arg(node->minor), shown};
    return PortIdentity{QStringLiteral("ino:%1:%2").arg(node->major).arg(node->minor), shown};
}

// Second pass over the ports, for those whose texts differ but lead to one place. Ports without a
// resolved identity are skipped and never clash here. The error points at the later turnstile and
// gives the earlier one as the first.
std::optional<SiteFileError> checkLines(const Site &site)
{
    QHash<QString, int> seen; // identity -> turnstile index
    for (std::size_t i = 0; i < site.turnstiles.size(); ++i) {
        const SiteTurnstile &t = site.turnstiles[i];
        const std::optional<PortIdentity> id = resolvedIdentity(t.port);
        if (!id)
            continue;
        if (const auto first = seen.constFind(id->key); first != seen.cend()) {
            const SiteTurnstile &o = site.turnstiles[*first];
            SiteFileError e = makeError(Kind::SameLine, id->shown);
            e.line = keyLine(site.source, t.origin, QStringLiteral("port"));
            e.firstLine = keyLine(site.source, o.origin, QStringLiteral("port"));
            e.turnstile = t.name;
            e.other = o.name;
            return e;
        }
        seen.insert(id->key, static_cast<int>(i));
    }
    return std::nullopt;
}

// Reads every template once, fills each turnstile's, and checks their rows.
std::optional<SiteFileError> resolveTemplates(Site &site)
{
    // Relative template names count from the folder of the site file, not from the working
    // directory, so site.path must be set before this is called.
    const QDir folder = QFileInfo(site.path).absoluteDir();
    QHash<QString, ParameterSet> read; // by absolute path
    // Sets *absolute before anything else, also when the file was read already, because the
    // callers use it afterwards as the key into the map.
    auto load = [&](const QString &file, int line, const QString &turnstile,
                    QString *absolute) -> std::optional<SiteFileError> {
        *absolute = QDir::cleanPath(folder.absoluteFilePath(file));
        if (read.contains(*absolute))
            return std::nullopt;
        const ParameterSetResult r = loadParameterSetFile(*absolute);
        if (!r.ok()) {
            SiteFileError e =
                makeError(Kind::TemplateUnreadable, QDir::toNativeSeparators(*absolute));
            e.line = line;
            e.turnstile = turnstile;
            e.templateError = r.error;
            return e;
        }
        read.insert(*absolute, *r.set);
        return std::nullopt;
    };

    // Stays empty when the head names no template. One that is named is read even if every
    // turnstile has its own, so an unreadable one fails the load in any case.
    QString sitePath;
    if (!site.templateFile.isEmpty()) {
        if (auto error = load(site.templateFile,
                              keyLine(site.source, -1, QStringLiteral("template")), {}, &sitePath))
            return error;
    }
    for (SiteTurnstile &t : site.turnstiles) {
        QString path = sitePath;
        if (!t.templateFile.isEmpty()) {
            if (auto error =
                    load(t.templateFile, keyLine(site.source, t.origin, QStringLiteral("template")),
                         t.name, &path))
                return error;
        }
        if (path.isEmpty())
            continue;
        // A non-empty path has been through load() successfully, so this finds an entry and does
        // not insert an empty one.
        const ParameterSet &set = read[path];
        // Only the rows this turnstile uses are required, so one without a gate accepts a template
        // that lacks the further rows. A row is missing when it has no value; a stored 0 is a
        // value.
        std::vector<int> missing;
        for (int row : t.rows())
            if (!set.values[row])
                missing.push_back(row);
        if (!missing.empty()) {
            SiteFileError e = makeError(Kind::TemplateMissingRows, QDir::toNativeSeparators(path));
            e.line = t.line;
            e.turnstile = t.name;
            e.rows = std::move(missing);
            return e;
        }
        t.templatePath = path;
        t.templateSet = set;
    }
    return std::nullopt;
}

// --- writing ---

class Writer
{
  public:
    explicit Writer(const Site &site) : site_(site), source_(site.source) {}
    QByteArray run();

  private:
    struct Block {
        int leadFrom = 0, from = 0, to = 0; // [leadFrom, from): leading lines; [from, to]: body
    };
    // Every line leaves through here, which keeps the line ending uniform and lastBlank_ current;
    // block() and fresh() use that flag to avoid a second blank line.
    void put(const QString &line)
    {
        out_ += line;
        out_ += source_.crlf ? QStringLiteral("\r\n") : QStringLiteral("\n");
        lastBlank_ = TrimmedBlanks(line).isEmpty();
    }
    void putKey(const QString &key, const QString &value)
    {
        put(key + QStringLiteral(" = ") + value);
    }
    void head(int to);
    void block(const SiteTurnstile &t, const Block &b, bool moved);
    void fresh(const SiteTurnstile &t);
    // A key line of the source, as it stands when its value is unchanged.
    void keyLine(const SiteSourceLine &line, const SiteTurnstile &t);

    const Site &site_;
    const SiteSource &source_;
    QString out_;
    bool lastBlank_ = true;
};

QByteArray Writer::run()
{
    put(QLatin1String(kSiteFileHeader));
    const auto &lines = source_.lines;
    const int count = static_cast<int>(lines.size());

    // The head ends at its last key; what follows it belongs to the first section
    // (the comments just above a section travel with it), and what follows the
    // last section's last key is the file's tail.
    int headEnd = 0;
    // Example by entry: 0 header, 1 name, 2 blank, 3 [A], 4 port, 5 comment, 6 [B], 7 port, 8
    // blank. The head ends at 1, A is {2, 3, 4}, B is {5, 6, 7} and the tail starts at 8. The
    // comment at 5 therefore moves with B.
    std::vector<Block> blocks;
    for (int i = 1; i < count; ++i) {
        const SiteSourceLine &l = lines[i];
        if (l.kind == SiteSourceLine::Kind::Section) {
            const int leadFrom = blocks.empty() ? headEnd + 1 : blocks.back().to + 1;
            blocks.push_back({leadFrom, i, i});
        } else if (l.kind == SiteSourceLine::Kind::Key) {
            if (l.section < 0)
                headEnd = i;
            else
                blocks.back().to = i;
        }
    }
    head(headEnd);

    // The turnstiles' present order decides the output. With origins 0, 2, 1 the first block is in
    // place and the other two count as moved. A block that no turnstile refers to is not written,
    // and the lines leading up to it go with it.
    int previous = -1;
    for (const SiteTurnstile &t : site_.turnstiles) {
        if (t.origin >= 0 && t.origin < static_cast<int>(blocks.size())) {
            block(t, blocks[t.origin], t.origin != previous + 1);
            previous = t.origin;
        } else {
            fresh(t);
            // previous + 1 is then -1, which no origin in this branch's counterpart can equal, so
            // an old section after a new one is treated as moved and gets its separating blank
            // line.
            previous = -2;
        }
    }
    const int tailFrom = blocks.empty() ? headEnd + 1 : blocks.back().to + 1;
    for (int i = tailFrom; i < count; ++i)
        if (i > 0)
            put(lines[i].text);
    return out_.toUtf8();
}

void Writer::head(int to)
{
    // A key counts as seen even when its line is dropped for an empty value, so it is not added
    // again below. Keys without a line go after the last key of the head; for a site with no
    // source this writes the entire head.
    bool named = false, templated = false;
    for (int i = 1; i <= to; ++i) {
        const SiteSourceLine &l = source_.lines[i];
        if (l.kind != SiteSourceLine::Kind::Key) {
            put(l.text);
            continue;
        }
        const QString &value = l.key == u"name" ? site_.name : site_.templateFile;
        (l.key == u"name" ? named : templated) = true;
        if (value.isEmpty())
            continue;
        put(valueOfLine(l.text) == value ? l.text : l.key + QStringLiteral(" = ") + value);
    }
    if (!named)
        putKey(QStringLiteral("name"), site_.name);
    if (!templated && !site_.templateFile.isEmpty())
        putKey(QStringLiteral("template"), site_.templateFile);
}

void Writer::keyLine(const SiteSourceLine &l, const SiteTurnstile &t)
{
    // Compares by meaning: with a baud of 9600, the line "baud = 09600" stays as typed. Only a
    // real change rewrites the line in the plain "key = value" form.
    const QString was = valueOfLine(l.text);
    QString now;
    bool same = false;
    if (l.key == u"port") {
        now = t.port;
        same = was == now;
    } else if (l.key == u"baud") {
        now = QString::number(t.baud);
        same = baudOf(was) == t.baud;
    } else if (l.key == u"gate") {
        now = gateText(t.gate);
        same = gateOf(was) == t.gate;
    } else {
        now = l.key == u"template" ? t.templateFile : t.note;
        same = was == now;
    }
    if (same)
        put(l.text);
    else if (!now.isEmpty()) // a template or note taken away takes its line with it
        putKey(l.key, now);
}

void Writer::block(const SiteTurnstile &t, const Block &b, bool moved)
{
    // A moved section that had nothing above it still stands apart from the one
    // it now follows.
    if (moved && b.leadFrom == b.from && !lastBlank_)
        put(QString());
    for (int i = b.leadFrom; i < b.from; ++i)
        put(source_.lines[i].text);
    const SiteSourceLine &section = source_.lines[b.from];
    const QString bracketed = TrimmedBlanks(section.text);
    const QString sectionName = TrimmedBlanks(QStringView(bracketed).mid(1).chopped(1));
    // The brackets are stripped and the name trimmed as the reader does it, so a header such as "[
    // A ]" is kept while the turnstile is still called A.
    put(sectionName == t.name ? section.text : u'[' + t.name + u']');
    // Keys that have a line were handled in place, even when the value is now the default. The
    // others are appended after the section's last line, and apart from the port only when they
    // differ from the default or are not empty.
    QStringList present;
    for (int i = b.from + 1; i <= b.to; ++i) {
        const SiteSourceLine &l = source_.lines[i];
        if (l.kind == SiteSourceLine::Kind::Key) {
            present << l.key;
            keyLine(l, t);
        } else {
            put(l.text);
        }
    }
    if (!present.contains(u"port"))
        putKey(QStringLiteral("port"), t.port);
    if (!present.contains(u"baud") && t.baud != kSiteDefaultBaud)
        putKey(QStringLiteral("baud"), QString::number(t.baud));
    if (!present.contains(u"gate") && t.gate)
        putKey(QStringLiteral("gate"), gateText(t.gate));
    if (!present.contains(u"template") && !t.templateFile.isEmpty())
        putKey(QStringLiteral("template"), t.templateFile);
    if (!present.contains(u"note") && !t.note.isEmpty())
        putKey(QStringLiteral("note"), t.note);
}

// Writes a turnstile that has no section in the source, with the same rule for leaving out
// defaults as in block().
void Writer::fresh(const SiteTurnstile &t)
{
    if (!lastBlank_)
        put(QString());
    put(u'[' + t.name + u']');
    putKey(QStringLiteral("port"), t.port);
    if (t.baud != kSiteDefaultBaud)
        putKey(QStringLiteral("baud"), QString::number(t.baud));
    if (t.gate)
        putKey(QStringLiteral("gate"), gateText(t.gate));
    if (!t.templateFile.isEmpty())
        putKey(QStringLiteral("template"), t.templateFile);
    if (!t.note.isEmpty())
        putKey(QStringLiteral("note"), t.note);
}

// A value as the reader would take it back: nothing that breaks its line.
std::optional<SiteFileError> checkValue(const QString &key, const QString &value)
{
    if (hasControl(value))
        return makeError(Kind::ControlCharacter, key);
    return std::nullopt;
}

// Blanks around names and values are dropped on saving, as on reading.
Site trimmed(const Site &site)
{
    // Works on a copy, so the caller's site keeps its blanks. checkSite and formatSite both go
    // through here and so judge and write the same values.
    Site out = site;
    out.name = TrimmedBlanks(out.name);
    out.templateFile = TrimmedBlanks(out.templateFile);
    for (SiteTurnstile &t : out.turnstiles) {
        t.name = TrimmedBlanks(t.name);
        t.port = TrimmedBlanks(t.port);
        t.templateFile = TrimmedBlanks(t.templateFile);
        t.note = TrimmedBlanks(t.note);
    }
    return out;
}

} // namespace

std::vector<int> SiteTurnstile::rows() const
{
    // The rows of the gate come after the main ones, so a turnstile without a gate uses the
    // leading kMainRowCount rows and one with a gate uses all kRowCount.
    std::vector<int> rows;
    for (int row = 0; row < (gate ? kRowCount : kMainRowCount); ++row)
        rows.push_back(row);
    return rows;
}

// Exact match including letter case; null when there is none. The pointer is into turnstiles and
// does not outlast a change to that list.
const SiteTurnstile *Site::find(const QString &turnstileName) const
{
    for (const SiteTurnstile &t : turnstiles)
        if (t.name == turnstileName)
            return &t;
    return nullptr;
}

// Looks at the text alone: no links, devices or templates are touched, and path and the template
// sets stay unfilled. This is what lets saveSiteFile use it to test its own output.
SiteFileResult parseSiteText(const QByteArray &bytes, const QString &displayName)
{
    return Parser(displayName).run(bytes);
}

SiteFileResult loadSiteFile(const QString &path, const QString &displayName)
{
    const QString name = displayName.isEmpty() ? QDir::toNativeSeparators(path) : displayName;
    auto failure = [&](SiteFileError e) {
        e.file = name;
        return SiteFileResult{std::nullopt, std::move(e)};
    };
    const SmallFileRead read = ReadSmallFile(path, kSiteFileMaxBytes);
    switch (read.failure) {
    case SmallFileRead::Failure::None:
        break;
    case SmallFileRead::Failure::System: {
        SiteFileError e = makeError(Kind::CannotRead);
        // The system's own error code goes along, so the caller can say why the read failed.
        e.systemError = read.error;
        return failure(std::move(e));
    }
    case SmallFileRead::Failure::NotRegular:
        return failure(makeError(Kind::NotAFile, {}));
    }
    return loadSiteText(read.bytes, path, name);
}

// Loads a site from bytes already in hand; the path is not read, but it is the base for relative
// templates. The device check comes before the templates, so a shared line is reported first. The
// site is completed inside the result, and a failure returns a new result without one.
SiteFileResult loadSiteText(const QByteArray &bytes, const QString &path,
                            const QString &displayName)
{
    const QString name = displayName.isEmpty() ? QDir::toNativeSeparators(path) : displayName;
    auto failure = [&](SiteFileError e) {
        e.file = name;
        return SiteFileResult{std::nullopt, std::move(e)};
    };
    SiteFileResult result = parseSiteText(bytes, name);
    if (!result.ok())
        return result;
    Site &site = *result.site;
    site.path = QFileInfo(path).absoluteFilePath();
    if (auto error = checkLines(site))
        return failure(*error);
    if (auto error = resolveTemplates(site))
        return failure(*error);
    return result;
}

// Applies the reader's rules to an edited site, where values have no line numbers: errors name the
// turnstile instead. Ports are compared by their text identity only; links, devices and template
// files are not consulted.
std::optional<SiteFileError> checkSite(const Site &edited, const QString &displayName)
{
    const Site site = trimmed(edited);
    auto fail = [&](SiteFileError e, const QString &turnstile = {}) {
        e.file = displayName;
        e.turnstile = turnstile;
        return e;
    };
    if (auto error = checkName(site.name))
        return fail(*error);
    if (auto error = checkValue(QStringLiteral("template"), site.templateFile))
        return fail(*error);
    QHash<QString, QString> names, lines;
    for (const SiteTurnstile &t : site.turnstiles) {
        if (auto error = checkName(t.name))
            return fail(*error, t.name);
        // The reader ends a name at the first "]", so a name that contains one could not be read
        // back.
        if (t.name.contains(u']'))
            return fail(makeError(Kind::BadSection, shortened(t.name)), t.name);
        if (names.contains(t.name))
            return fail(makeError(Kind::DuplicateName, shortened(t.name)), t.name);
        names.insert(t.name, t.name);
        if (auto error = checkValue(QStringLiteral("port"), t.port))
            return fail(*error, t.name);
        PortIdentity id;
        if (auto error = checkPort(t.port, &id))
            return fail(*error, t.name);
        // The map goes from port identity to turnstile name, so the error can name both turnstiles
        // that share the line.
        if (const auto first = lines.constFind(id.key); first != lines.cend()) {
            SiteFileError e = fail(makeError(Kind::SameLine, id.shown), t.name);
            e.other = *first;
            return e;
        }
        lines.insert(id.key, t.name);
        if (t.baud < 1 || t.baud > kSiteMaxBaud)
            return fail(makeError(Kind::BadBaud, QString::number(t.baud)), t.name);
        if (auto error = checkValue(QStringLiteral("template"), t.templateFile))
            return fail(*error, t.name);
        if (auto error = checkValue(QStringLiteral("note"), t.note))
            return fail(*error, t.name);
    }
    return std::nullopt;
}

QByteArray formatSite(const Site &site)
{
    // Writer keeps only references to the trimmed copy. That temporary lives until the end of this
    // full expression, so run() has to be called in it and the Writer must not be stored.
    return Writer(trimmed(site)).run();
}

// No value means the file was written. The order matters: check, format, read back, and only then
// touch the disk. The given site is not changed, so its source still holds the lines it was loaded
// with.
std::optional<SiteFileError> saveSiteFile(const QString &path, const Site &site)
{
    const QString name = QDir::toNativeSeparators(path);
    if (auto error = checkSite(site, name))
        return error;
    const QByteArray bytes = formatSite(site);
    // The checks above are the reader's; should they ever disagree, the file on
    // disk stays as it was rather than become one that does not read.
    const SiteFileResult again = parseSiteText(bytes, name);
    // This also catches a text that has grown beyond kSiteFileMaxBytes, which checkSite does not
    // measure. The line number is cleared because it would refer to text that never reached the
    // disk.
    if (!again.ok()) {
        SiteFileError e = again.error;
        e.line = 0;
        return e;
    }
    if (const AtomicWriteResult written = WriteFileAtomically(path, bytes); !written) {
        SiteFileError e = makeError(Kind::CannotWrite);
        e.systemError = written.error;
        e.file = name;
        return e;
    }
    return std::nullopt;
}

// Lists, in row order, where the turnstile's values depart from the template. A row the template
// leaves open is no difference. A row with no value read is one: for a wanted 5, a value of 7 is
// reported as 7 against 5, and a missing value as none against 5.
std::vector<TemplateDifference> templateDifferences(const SiteTurnstile &turnstile,
                                                    const ParameterSet &templateSet,
                                                    const ParameterSet &values)
{
    std::vector<TemplateDifference> out;
    for (int row : turnstile.rows()) {
        const std::optional<std::uint8_t> wanted = templateSet.values[row];
        if (!wanted || values.values[row] == wanted)
            continue;
        out.push_back({row, kParameterRows[row].deviceIndex, values.values[row], *wanted});
    }
    return out;
}
