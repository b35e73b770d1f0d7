#include "texts/SiteTexts.h"

#include "texts/FileTexts.h"
#include "texts/SystemTexts.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

namespace
{

// The texts' translation context.
struct SiteTexts {
    Q_DECLARE_TR_FUNCTIONS(SiteTexts)
  public:
    static QString addressFault(NetAddressError error);
    static QString fault(const SiteFileError &e);
    static QString where(const SiteFileError &e);
};

// Control characters in quoted text would act on the terminal or break the
// message's line; they are shown as "?".
QString quoted(const QString &s)
{
    QString out = s;
    for (QChar &c : out)
        if (c.category() == QChar::Other_Control)
            c = u'?';
    return out;
}

QString SiteTexts::addressFault(NetAddressError error)
{
    switch (error) {
    case NetAddressError::UnknownScheme:
        return tr("an address must begin with tcp:// or rfc2217://");
    case NetAddressError::BadHost:
        return tr("the host name is not valid");
    case NetAddressError::MissingPort:
        return tr("the address has no port number");
    case NetAddressError::BadPort:
        return tr("the port number must be 1 to 65535");
    case NetAddressError::NotNetwork:
        break;
    }
    return tr("not a network address");
}

QString SiteTexts::fault(const SiteFileError &e)
{
    using K = SiteFileError::Kind;
    const QString detail = quoted(e.detail);
    const QString turnstile = quoted(e.turnstile);
    switch (e.kind) {
    case K::CannotRead:
        //: %1: the system's reason
        return tr("cannot be read: %1").arg(SystemErrorText(e.systemError));
    case K::NotAFile:
        return NotAFileReason();
    case K::CannotWrite:
        //: %1: the system's reason
        return tr("cannot be written: %1").arg(SystemErrorText(e.systemError));
    case K::TooLarge:
        //: %1: the limit in KiB
        return tr("too large for a site file (over %1 KiB)")
            .arg(QString::number(kSiteFileMaxBytes / 1024));
    case K::NotText:
        return tr("not UTF-8 text");
    case K::MissingHeader:
        //: %1: the header line the format requires
        return tr("the first line must be \"%1\"").arg(QLatin1String(kSiteFileHeader));
    case K::UnknownVersion:
        //: %1: the version the file names
        return tr("site file version \"%1\" is not one this program reads").arg(detail);
    case K::NotAKey:
        //: %1: the line's text
        return tr("expected \"key = value\", \"[turnstile name]\" or a comment, not \"%1\"")
            .arg(detail);
    case K::BadSection:
        //: %1: the line's text
        return tr("a turnstile's name must stand between \"[\" and \"]\" alone on its line: "
                  "\"%1\"")
            .arg(detail);
    case K::UnknownKey:
        if (e.turnstile.isEmpty())
            //: %1: the key
            return tr("unknown key \"%1\" (before the first turnstile: name, template)")
                .arg(detail);
        //: %1: the key, %2: the turnstile's name
        return tr("unknown key \"%1\" in turnstile \"%2\" (port, baud, gate, template, note)")
            .arg(detail, turnstile);
    case K::DuplicateKey:
        //: %1: the key, %2: the line where it was first given
        return tr("\"%1\" is given twice (first on line %2)")
            .arg(detail, QString::number(e.firstLine));
    case K::MissingName:
        return tr("the site has no name (\"name = ...\" before the first turnstile)");
    case K::BadName:
        //: %1: the name, %2: the longest a name may be
        return tr("a name must be 1 to %2 characters long: \"%1\"")
            .arg(detail, QString::number(kSiteNameMaxLength));
    case K::DuplicateName:
        if (e.firstLine > 0)
            //: %1: the turnstile's name, %2: the line where it was first used
            return tr("there is already a turnstile \"%1\" (line %2)")
                .arg(detail, QString::number(e.firstLine));
        //: %1: the turnstile's name
        return tr("there is already a turnstile \"%1\"").arg(detail);
    case K::ControlCharacter:
        //: %1: the key, e.g. "note"
        return tr("the %1 holds a control character").arg(detail);
    case K::EmptyValue:
        //: %1: the key, e.g. "template"
        return tr("\"%1\" has no value").arg(detail);
    case K::MissingPort:
        //: %1: the turnstile's name
        return tr("turnstile \"%1\" has no port (\"port = COM1\", a device path, tcp://HOST:PORT "
                  "or rfc2217://HOST:PORT)")
            .arg(turnstile);
    case K::NotAPort:
        //: %1: the text given as a port
        return tr("\"%1\" is not a port name (COM1, a device path, tcp://HOST:PORT or "
                  "rfc2217://HOST:PORT)")
            .arg(detail);
    case K::BadAddress:
        //: %1: the address, %2: what is wrong with it
        return tr("\"%1\" is not a usable address: %2").arg(detail, addressFault(e.addressError));
    case K::BadBaud:
        //: %1: the text given as the line rate, %2: the highest rate
        return tr("\"%1\" is not a line rate from 1 to %2")
            .arg(detail, QString::number(kSiteMaxBaud));
    case K::BadGate:
        //: %1: the text given
        return tr("gate must be \"yes\" or \"no\", not \"%1\"").arg(detail);
    case K::SameLine:
        if (e.firstLine > 0)
            //: %1, %2: turnstile names, %3: the device or host:port they share, %4: a line
            return tr("turnstiles \"%2\" (line %4) and \"%1\" are on the same line (%3)")
                .arg(turnstile, quoted(e.other), detail, QString::number(e.firstLine));
        //: %1, %2: turnstile names, %3: the device or host:port they share
        return tr("turnstiles \"%2\" and \"%1\" are on the same line (%3)")
            .arg(turnstile, quoted(e.other), detail);
    case K::TemplateUnreadable:
        //: %1: the template's path, %2: why it does not read
        return tr("the template %1 does not read as a parameter set: %2")
            .arg(detail, e.templateError ? ParameterSetErrorText(*e.templateError) : QString());
    case K::TemplateMissingRows:
        //: %1: the template's path, %2: row numbers, %3: the turnstile's name
        return tr("the template %1 lacks rows %2, which turnstile \"%3\" takes part in")
            .arg(detail, SiteRowList(e.rows), turnstile);
    }
    return {};
}

QString SiteTexts::where(const SiteFileError &e)
{
    using K = SiteFileError::Kind;
    const QString file = quoted(e.file);
    if (e.line > 0)
        //: %1: the site file, %2: the line number, %3: the fault
        return tr("Site file \"%1\", line %2: %3").arg(file, QString::number(e.line), fault(e));
    // Faults that name their turnstile themselves need it said only once.
    if (!e.turnstile.isEmpty() && e.kind != K::MissingPort && e.kind != K::TemplateMissingRows &&
        e.kind != K::SameLine && e.kind != K::UnknownKey)
        //: %1: the site file, %2: the turnstile's name, %3: the fault
        return tr("Site file \"%1\", turnstile \"%2\": %3")
            .arg(file, quoted(e.turnstile), fault(e));
    //: %1: the site file, %2: the fault
    return tr("Site file \"%1\": %2").arg(file, fault(e));
}

} // namespace

QString SiteRowList(const std::vector<int> &rows)
{
    QStringList parts;
    for (int row : rows)
        parts << QStringLiteral("%1").arg(row, 2, 10, QLatin1Char('0'));
    return parts.join(QStringLiteral(", "));
}

QString UnusualBaudText(int baud)
{
    //: %1: a line rate typed in a site file or the site editor, e.g. 960
    return SiteTexts::tr("%1 baud is not a standard rate").arg(baud);
}

QString UnusualBaudWarning(const QString &siteFile, const SiteTurnstile &t)
{
    //: %1: the site file, %2: the turnstile's name, %3: the fault
    return SiteTexts::tr("Site file \"%1\", turnstile \"%2\": %3")
        .arg(quoted(siteFile), quoted(t.name),
             //: after "960 baud is not a standard rate"
             SiteTexts::tr("%1; the line is set to it all the same").arg(UnusualBaudText(t.baud)));
}

QString SiteFileErrorText(const SiteFileError &e)
{
    return SiteTexts::where(e);
}
