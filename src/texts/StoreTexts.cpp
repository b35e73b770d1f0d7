#include "texts/StoreTexts.h"

#include "texts/SystemTexts.h"

#include <QCoreApplication>

namespace
{

struct StoreTexts {
    Q_DECLARE_TR_FUNCTIONS(StoreTexts)
  public:
    static QString problem(const RegistryFileError &e);
};

QString StoreTexts::problem(const RegistryFileError &e)
{
    using P = RegistryProblem;
    switch (e.problem()) {
    case P::CannotRead:
        //: %1 is the system's reason
        return tr("cannot be read: %1").arg(SystemErrorText(e.systemError()));
    case P::NotARegularFile:
        return tr("cannot be read: not a regular file");
    case P::TooLarge:
        return tr("is too large to be a settings file");
    case P::OddUtf16Length:
        return tr("the UTF-16 text has an odd number of bytes");
    case P::UnpairedSurrogate:
        return tr("the UTF-16 text has an unpaired surrogate");
    case P::NotUtf8:
        return tr("the text is not valid UTF-8");
    case P::NoHeader:
        //: REGEDIT4 is the header the file must begin with; it stays as it is
        return tr("the file does not start with \"REGEDIT4\"");
    case P::NeitherKeyNorValue:
        return tr("neither a key nor a value");
    case P::KeyNotClosed:
        return tr("a key line has no closing \"]\"");
    case P::DeletesKey:
        return tr("deleting a key is not supported here");
    case P::NotAKeyPath:
        //: %1 is the key path as the file has it
        return tr("\"%1\" is not a key path").arg(ShownInMessage(e.detail()));
    case P::ValueBeforeKey:
        return tr("a value before any key");
    case P::NoEquals:
        return tr("\"=\" expected after the value name");
    case P::UnknownEscape:
        return tr("unknown escape in a quoted text");
    case P::UnclosedQuote:
        return tr("a quoted text has no closing quote");
    case P::TextAfterQuote:
        return tr("text after the closing quote");
    case P::BadDword:
        //: dword is the file's word for a 32-bit number; it stays as it is
        return tr("a dword needs 1 to 8 hex digits");
    case P::DeletesValue:
        return tr("deleting a value is not supported here");
    case P::UnknownData:
        return tr("unknown kind of value data");
    case P::BadHexType:
        //: hex(type) is written as the file has it
        return tr("hex(type) expected");
    case P::NoHexColon:
        return tr("\":\" expected after hex");
    case P::HexListBreaksOff:
        return tr("the hex list breaks off after \"\\\"");
    case P::NotAHexByte:
        //: %1 is the item of the list as the file has it
        return tr("\"%1\" is not a hex byte").arg(ShownInMessage(e.detail()));
    case P::TextUnpairedSurrogate:
        return tr("the text has an unpaired surrogate");
    }
    return {};
}

} // namespace

QString RegistryFileErrorText(const RegistryFileError &e)
{
    const QString file = ShownInMessage(e.fileName());
    if (e.line() > 0)
        //: %1 is the settings file, %2 the line, %3 what is wrong there
        return QCoreApplication::translate(
                   "StoreTexts", "Settings file \"%1\", line %2: %3. The file was left untouched; "
                                 "renaming or removing it starts afresh with default settings.")
            .arg(file)
            .arg(e.line())
            .arg(StoreTexts::problem(e));
    //: %1 is the settings file, %2 what is wrong with it
    return QCoreApplication::translate(
               "StoreTexts", "Settings file \"%1\": %2. The file was left untouched; renaming or "
                             "removing it starts afresh with default settings.")
        .arg(file, StoreTexts::problem(e));
}

QString ExceptionText(const std::exception &error)
{
    if (const auto *file = dynamic_cast<const RegistryFileError *>(&error))
        return RegistryFileErrorText(*file);
    return QString::fromUtf8(error.what());
}
