/*
 * Makes outside text harmless to display by replacing control and bidirectional characters with
 * visible hex escapes; both public functions share one loop and differ only in whether line feeds
 * and tabs survive.
 */
#include "texts/Printable.h"

namespace
{

bool isControl(char16_t c)
{
    // The second range is DEL plus the C1 controls, 0x7f to 0x9f.
    if (c < 0x20 || (c >= 0x7f && c < 0xa0))
        return true;
    // Bidirectional marks, embeddings, overrides and isolates; the line and
    // paragraph separators, which some terminals and editors break lines at.
    return c == 0x200e || c == 0x200f || (c >= 0x2028 && c <= 0x202e) ||
           (c >= 0x2066 && c <= 0x2069);
}

QString escaped(const QString &text, bool keepLines)
{
    if (!HasControls(text))
        return text;
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        // A carriage return is escaped even with keepLines, as it could overwrite text already
        // shown.
        if (!isControl(c) || (keepLines && (c == u'\n' || c == u'\t'))) {
            out += ch;
            continue;
        }
        // Zero-padded: 0x07 gives "\x07". Backslashes already in the text stay single, so the
        // result cannot be reliably decoded back.
        out += c <= 0xff ? QStringLiteral("\\x%1").arg(int(c), 2, 16, QLatin1Char('0'))
                         : QStringLiteral("\\u%1").arg(int(c), 4, 16, QLatin1Char('0'));
    }
    return out;
}

} // namespace

bool HasControls(const QString &text)
{
    for (const QChar ch : text)
        if (isControl(ch.unicode()))
            return true;
    return false;
}

QString PrintableField(const QString &text)
{
    return escaped(text, false);
}

QString PrintableLines(const QString &text)
{
    return escaped(text, true);
}
