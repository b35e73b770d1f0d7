#pragma once
// Sites: every turnstile of one installation by name, with the line it is on and
// the parameter set it should hold. Widget-free, so that the window, the shell
// tool and the fuzzer share one reader and writer.
//
// The file is UTF-8 text:
//
//   MORVALIN-SITE 1
//   # Free comments start with '#'.
//   name = Stadium North
//   template = north-standard.mvp
//
//   [Lane 1 entry]
//   port = COM1
//
//   [Lane 2 exit]
//   port = rfc2217://gate-2.site:4001
//   baud = 19200
//   gate = yes
//   note = bar replaced 2026-11
//
// The first line names the format and its version. Before the first section:
// "name" (required) and "template" (optional). Each "[section]" is one turnstile,
// in file order, named by the section's text. A turnstile's keys: "port"
// (required), "baud" (default 9600), "gate" (yes/no, default no), "template"
// (overrides the site's) and "note". Names are 1..64 code points, blanks around
// them dropped, compared exactly. Reading is strict and all or nothing.

#include "controller/ParameterSet.h"
#include "platform/NetAddress.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

inline constexpr char kSiteFileSuffix[] = "mvsite";
inline constexpr char kSiteFileMimeType[] = "application/x-morvalin-site";
// The first line of every file of this format and version.
inline constexpr char kSiteFileHeader[] = "MORVALIN-SITE 1";
// A site of 60 turnstiles with notes is a few KiB; anything this large is not one.
inline constexpr qint64 kSiteFileMaxBytes = 256 * 1024;
inline constexpr int kSiteNameMaxLength = 64; // code points
inline constexpr int kSiteDefaultBaud = 9600;
inline constexpr int kSiteMaxBaud = 4000000; // what the shell tool's --baud takes

// The text of a site file as it was read, one entry per line (line n is
// lines[n - 1]), kept so that saving an edited site re-emits every comment and
// line in its place and changes only what was edited.
struct SiteSourceLine {
    enum class Kind { Header, Other, Section, Key }; // Other: a comment or a blank line
    Kind kind = Kind::Other;
    QString text;     // as read, without the line end
    int section = -1; // the section it stands in, in file order; -1: before the first
    QString key;      // Kind::Key
};

struct SiteSource {
    std::vector<SiteSourceLine> lines;
    bool crlf = false; // the file's lines ended in CR LF; a save keeps that
};

struct SiteTurnstile {
    QString name;
    QString port; // as written: COMn, an absolute device path, tcp://, rfc2217://
    int baud = kSiteDefaultBaud;
    bool gate = false;
    QString templateFile; // as written; empty: the site's template applies
    QString note;

    // Where it came from: its section in the site's source (-1: added since), and
    // the line of that section (0: added since). Saving re-emits that section's
    // lines, so an edit keeps this while it re-orders or renames the turnstile.
    int origin = -1;
    int line = 0;

    // Filled in by loadSiteFile, ignored by saving: the template that applies (its
    // own or the site's), as an absolute path, and its rows. Empty and nullopt
    // when no template applies.
    QString templatePath;
    std::optional<ParameterSet> templateSet;

    // The rows it takes part in, in order: 00..15, and 16..18 with a gate.
    std::vector<int> rows() const;
};

struct Site {
    QString name;
    QString templateFile; // as written; relative to the site file unless absolute
    std::vector<SiteTurnstile> turnstiles;

    // The text it was read from (empty for a new site); see SiteSourceLine.
    SiteSource source;
    // Filled in by loadSiteFile: the site file's absolute path.
    QString path;

    // The turnstile of exactly that name, or nullptr.
    const SiteTurnstile *find(const QString &turnstileName) const;
};

// Why a site cannot be read or saved. The texts for the technician are made
// from it above the controller (SiteFileErrorText).
struct SiteFileError {
    enum class Kind {
        CannotRead,          // the file could not be opened or read (systemError)
        NotAFile,            // a FIFO, a device or a socket: not read, nor waited on
        CannotWrite,         // the file could not be written (systemError); nothing was replaced
        TooLarge,            // over kSiteFileMaxBytes
        NotText,             // not valid UTF-8, or holds a NUL
        MissingHeader,       // the first line is not a header of this format
        UnknownVersion,      // the header of a version this program does not read (detail)
        NotAKey,             // neither comment, blank, "[name]" nor "key = value" (detail)
        BadSection,          // "[" not closed by "]" at the end of the line (detail)
        UnknownKey,          // a key the site (turnstile empty) or a turnstile does not have
        DuplicateKey,        // the same key twice in one place (detail: key; firstLine)
        MissingName,         // no "name" before the first turnstile
        BadName,             // a name of no or more than 64 code points (detail)
        DuplicateName,       // two turnstiles of one name (detail; firstLine)
        ControlCharacter,    // a name or value holds a control character (detail: the key)
        EmptyValue,          // "template" with nothing after "=" (detail: the key)
        MissingPort,         // a turnstile without "port" (line: its section)
        NotAPort,            // a port text that is no port name (detail)
        BadAddress,          // a network address that does not parse (detail; addressError)
        BadBaud,             // not a whole number 1..kSiteMaxBaud (detail)
        BadGate,             // neither "yes" nor "no" (detail)
        SameLine,            // two turnstiles on one line (turnstile, other; firstLine;
                             // detail: the device or host:port they share)
        TemplateUnreadable,  // a template does not read as a parameter set (detail: its
                             // path; templateError)
        TemplateMissingRows, // a turnstile's template lacks rows it takes part in
                             // (turnstile; rows; detail: the template's path)
    };

    Kind kind = Kind::CannotRead;
    QString file;      // the site file's display name
    int line = 0;      // 1-based; 0: the whole file, or an edited site being saved
    int firstLine = 0; // DuplicateKey, DuplicateName, SameLine: where the first one is
    QString detail;
    int systemError = 0;   // CannotRead, CannotWrite: the system's error number
    QString turnstile;     // the turnstile concerned; empty: the site itself
    QString other;         // SameLine: the turnstile that came first
    std::vector<int> rows; // TemplateMissingRows, in order
    NetAddressError addressError = NetAddressError::NotNetwork; // BadAddress
    std::optional<ParameterSetError> templateError;             // TemplateUnreadable
};

// A site, or the reason there is none.
struct SiteFileResult {
    std::optional<Site> site;
    SiteFileError error; // meaningful only when !site

    bool ok() const { return site.has_value(); }
};

// Reads a site from the bytes of a file by the file's own rules, touching nothing
// else: syntax, names, keys, port names (as names), and two turnstiles on one line
// as far as the text shows it (the same address, COMn or path). `displayName` is
// what errors call the file. Never partial.
SiteFileResult parseSiteText(const QByteArray &bytes, const QString &displayName);

// Reads the file (refusing it unread when too large) and parses it, then what
// needs the system: COMn links are followed to refuse two turnstiles on one
// device (nothing is opened, no name is looked up), and each template is read
// (relative to the site file's folder unless absolute) and must hold every row
// its turnstiles take part in.
SiteFileResult loadSiteFile(const QString &path, const QString &displayName = {});

// As loadSiteFile on `bytes` standing for the file at `path`, which is not read:
// whether an edited site's text (formatSite) would load from there, templates
// and links included, before it replaces the file.
SiteFileResult loadSiteText(const QByteArray &bytes, const QString &path,
                            const QString &displayName = {});

// Whether an edited site can be saved: every name and value by the reader's rules,
// blanks around them dropped as the reader drops them (errors name the turnstile,
// with line 0). Templates and links are not looked at.
std::optional<SiteFileError> checkSite(const Site &site, const QString &displayName);

// The file's text: the site's source, line for line, with what was edited changed
// (a renamed section, a changed value, a removed turnstile with the comments just
// above it, a new key after its section's last one, turnstiles in the site's
// order, new ones at their place), or a fresh text for a new site. Call checkSite
// first: a value the format cannot hold would not read back.
QByteArray formatSite(const Site &site);

// Checks the site, then replaces the file atomically (a temporary file beside it,
// written, synced and renamed over it; the folder synced). On failure nothing at
// `path` has changed and the error says why.
[[nodiscard]] std::optional<SiteFileError> saveSiteFile(const QString &path, const Site &site);

// One row where a turnstile's values differ from its template: the value read
// (nullopt: not read) and the template's.
struct TemplateDifference {
    int row = 0;
    int index = 0; // what the controller calls the row ("R"/"S")
    std::optional<std::uint8_t> value;
    std::uint8_t templateValue = 0;

    bool operator==(const TemplateDifference &) const = default;
};

// The rows the turnstile takes part in where `values` differs from `templateSet`,
// in row order; empty when they all match. Rows the template lacks are not
// compared (a loaded site's templates hold every row their turnstiles need).
std::vector<TemplateDifference> templateDifferences(const SiteTurnstile &turnstile,
                                                    const ParameterSet &templateSet,
                                                    const ParameterSet &values);
