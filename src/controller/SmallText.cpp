#include "controller/SmallText.h"

#include <QStringDecoder>

QString Shortened(const QString &text, int max)
{
    return text.size() <= max ? text : text.left(max) + QStringLiteral("…");
}

bool IsBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

QString TrimmedBlanks(QStringView text)
{
    qsizetype from = 0, to = text.size();
    while (from < to && IsBlank(text[from]))
        ++from;
    while (to > from && IsBlank(text[to - 1]))
        --to;
    return text.mid(from, to - from).toString();
}

SmallTextLines::SmallTextLines(const QByteArray &bytes) : rest_(bytes)
{
    if (rest_.startsWith("\xEF\xBB\xBF"))
        rest_ = rest_.sliced(3);
}

bool SmallTextLines::next(Line &line)
{
    if (rest_.isEmpty() && number_ > 0)
        return false;
    line = Line{};
    line.number = ++number_;
    const qsizetype nl = rest_.indexOf('\n');
    QByteArrayView raw = nl < 0 ? rest_ : rest_.first(nl);
    rest_ = nl < 0 ? QByteArrayView() : rest_.sliced(nl + 1);
    // Every CR before the line's end goes, not only one: a line that ends in
    // "\r\r\n" would otherwise keep a CR that a save writes back and the next
    // read takes away, so that no two saves were alike.
    while (raw.endsWith('\r')) {
        raw.chop(1);
        line.cr = true;
    }
    if (raw.contains('\0'))
        return true;
    QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decode(raw);
    if (decode.hasError())
        return true;
    line.text = std::move(text);
    line.valid = true;
    return true;
}

SmallTextHeader CheckHeader(const QString &firstLine, const QString &header, const QString &format,
                            QString *version)
{
    const QString trimmed = TrimmedBlanks(firstLine);
    if (trimmed == header)
        return SmallTextHeader::Ours;
    if (trimmed.startsWith(format + u' ')) {
        if (version)
            *version = TrimmedBlanks(QStringView(trimmed).mid(format.size()));
        return SmallTextHeader::OtherVersion;
    }
    return SmallTextHeader::Missing;
}
