#pragma once
// The command line of morvalin-cli, as parsed before anything touches a port.

#include <QString>
#include <QStringList>
#include <optional>

enum class CliCommand {
    None,
    Read,
    Write,
    Verify,
    SaveEeprom,
    LoadEeprom,
    Angle,
    Check,      // --site only
    Apply,      // --site only
    Report,     // --site only
    Turnstiles, // --site only: the site's turnstiles as the tool reads them
    Teach,
    TestCycle,
    Restore, // rows 03 and 04 that a pass test left
    Ports,
    Help,
    Version
};

struct CliOptions {
    QStringList ports;            // --port, in the order given; empty: the stored port
    std::optional<int> baud;      // --baud
    bool gate = false;            // --gate: rows 16..18 too
    bool json = false;            // --json
    std::optional<QString> trace; // --trace FILE ("-": standard error)
    QString site;                 // --site FILE; empty: ports
    QStringList only;             // --only NAME, in the order given

    CliCommand command = CliCommand::None;
    QString outFile;           // read -o FILE (with --site: a folder), report -o FILE
    bool verifyAfter = false;  // write --verify
    bool save = false;         // write --save, apply --save
    bool verifyEeprom = false; // write --save --verify-eeprom, apply --save --verify-eeprom
    bool dryRun = false;       // apply --dry-run
    QString reportFile;        // apply --report FILE
    bool force = false;     // write/apply --force: a file's values outside their rows' ranges too
    bool watch = false;     // angle --watch
    int intervalMs = 1000;  // angle --interval MS
    QStringList arguments;  // write/verify: FILE, or NN=VALUE...
    int teachRow = -1;      // teach ROW
    bool yes = false;       // teach/restore --yes: no question asked
    int passes = 0;         // test-cycle --passes N
    int periodSeconds = 10; // test-cycle --period S
    // A site's turnstile that a one-turnstile command was given by name; its
    // port then stands in `ports`.
    QString siteName, turnstileName;
};

// Commands that work on one turnstile alone (one --port, or --site with one --only).
bool OneTurnstileCommand(CliCommand command);

// The options, or the reason they are not usable (a usage error, exit status 2).
struct CliParse {
    std::optional<CliOptions> options;
    QString error;
};

CliParse ParseCliArguments(const QStringList &arguments);

// The text of --help, in the user's language.
QString CliUsage();
