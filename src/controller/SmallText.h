#pragma once
// The lexer both of the program's small text formats share (parameter set files
// and site files): lines of UTF-8 with an optional byte order mark, LF or CR LF
// line ends, blanks that are spaces and tabs, and a first line that names the
// format and its version. Each reader judges its own lines; this only cuts and
// decodes them, the same way for both.

#include <QByteArray>
#include <QString>
#include <QStringView>

// Offending text quoted in a message, cut short after `max` characters: a line
// may be many KiB long.
QString Shortened(const QString &text, int max);

// A space or a tab; nothing else is a blank in these files.
bool IsBlank(QChar c);
// `text` without the blanks at either end.
QString TrimmedBlanks(QStringView text);

class SmallTextLines
{
  public:
    // A UTF-8 byte order mark at the start is skipped.
    explicit SmallTextLines(const QByteArray &bytes);

    struct Line {
        int number = 0;     // 1-based
        QString text;       // without its line end and every CR before it
        bool cr = false;    // it ended in CR LF (or CRs before LF)
        bool valid = false; // false: it holds a NUL or is not UTF-8 (text is empty)
    };
    // The next line; false after the last. An empty text is one empty line; a
    // final line end starts no further line.
    bool next(Line &line);

  private:
    QByteArrayView rest_;
    int number_ = 0;
};

// How the first line names the format ("MORVALIN-SITE 1").
enum class SmallTextHeader {
    Ours,         // exactly `header`, blanks around it aside
    OtherVersion, // `format`, a blank, and something else: *version gets it
    Missing,      // anything else
};
SmallTextHeader CheckHeader(const QString &firstLine, const QString &header, const QString &format,
                            QString *version);
