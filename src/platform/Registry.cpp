/*
 * Keeps typed settings in one registry file that is loaded afresh for every operation. An object
 * holds just the file's name and its key's full path, so a read sees whatever was stored last,
 * also by another object. A write loads the tree, changes it in memory and saves it whole; a read
 * loads the tree and passes it to the free Read...In functions, which hold the type rules and
 * serve callers with a loaded tree as well. Except for a key the constructor could not store,
 * failures reach the caller as exceptions.
 */
#include "platform/Registry.h"

#include "platform/Bytes.h"

#include "platform/ConfigPaths.h"
#include "platform/Conversions.h"
#include "platform/RegistryFile.h"

#include <bit>

namespace
{

const QString kRoot = QStringLiteral("HKEY_CURRENT_USER");

[[noreturn]] void raise(const QString &message)
{
    throw ERegistryException(message.toStdString());
}

[[noreturn]] void raiseGetData(const QString &name)
{
    raise(QStringLiteral("Failed to get data for '%1'").arg(ShownInMessage(name)));
}

[[noreturn]] void raiseDataType(const QString &name)
{
    raise(QStringLiteral("Invalid data type for '%1'").arg(ShownInMessage(name)));
}

RegistryTree loadTree(const QString &fileName)
{
    return loadRegistryFile(fileName);
}

// The text of a string value: it ends at its first NUL.
QString textOf(const RegValue &value)
{
    const qsizetype nul = value.data.indexOf('\0');
    return QString::fromUtf8(nul < 0 ? value.data : value.data.left(nul));
}

} // namespace

QString RegistryFilePath()
{
    return MorvalinConfigDir() + QStringLiteral("/registry.reg");
}

bool RegistryKeyExists(const QString &keyPath)
{
    QString relative = keyPath;
    while (relative.startsWith(u'\\'))
        relative.remove(0, 1);
    return loadTree(RegistryFilePath()).keyExists(kRoot + u'\\' + relative);
}

TRegistryIniFile::TRegistryIniFile(const QString &keyPath) : fileName_(RegistryFilePath())
{
    QString relative = keyPath;
    while (relative.startsWith(u'\\'))
        relative.remove(0, 1);
    // sectionPath puts its own separator after the key, so one left here would be doubled.
    // "\Software\App\" becomes "HKEY_CURRENT_USER\Software\App", and a path of nothing but
    // backslashes means the root itself.
    while (relative.endsWith(u'\\'))
        relative.chop(1);
    keyPath_ = relative.isEmpty() ? kRoot : kRoot + u'\\' + relative;

    RegistryTree tree = loadTree(fileName_);
    // Saves only when the key is new, so opening an existing one does not rewrite the file.
    if (!tree.keyExists(keyPath_)) {
        tree.createKey(keyPath_);
        // Not reported, as the class library does not report it: the reads then
        // give their defaults and the first write reports its own failure.
        (void)saveRegistryFile(fileName_, tree);
    }
}

QString TRegistryIniFile::sectionPath(const QString &section) const
{
    // An empty section means the values directly on the key.
    return section.isEmpty() ? keyPath_ : keyPath_ + u'\\' + section;
}

void TRegistryIniFile::writeValue(const QString &section, const QString &name, std::uint32_t type,
                                  const QByteArray &data)
{
    RegistryTree tree = loadTree(fileName_);
    const QString path = sectionPath(section);
    // Must be asked before createKey, after which the path exists and the two failures below could
    // not be told apart.
    const bool sectionMissing = !tree.keyExists(path);
    tree.createKey(path);
    tree.setValue(path, RegValue{name, type, data});
    // One replacement of the file stores both the new section and the value; when
    // it fails, creating the section is the step that failed first.
    if (!saveRegistryFile(fileName_, tree)) {
        if (sectionMissing)
            raise(QStringLiteral("Failed to create key %1").arg(ShownInMessage(section)));
        raise(QStringLiteral("Failed to set data for '%1'").arg(ShownInMessage(name)));
    }
}

void TRegistryIniFile::WriteString(const QString &section, const QString &name,
                                   const QString &value)
{
    writeValue(section, name, regtype::REG_SZ, regTextData(value));
}

void TRegistryIniFile::WriteFloat(const QString &section, const QString &name, double value)
{
    // The bits are kept exactly, with no rounding through text: 1.0 is stored as 00 00 00 00 00 00
    // F0 3F.
    writeValue(section, name, regtype::REG_BINARY,
               ToLittleEndian(std::bit_cast<std::uint64_t>(value), 8));
}

void TRegistryIniFile::WriteInteger(const QString &section, const QString &name, int value)
{
    const RegistryTree tree = loadTree(fileName_);
    const RegValue *old = tree.findValue(sectionPath(section), name);
    // The type already stored decides: -1 goes over a string as the text "-1", and otherwise as
    // the bytes FF FF FF FF.
    if (old && old->type == regtype::REG_SZ)
        writeValue(section, name, regtype::REG_SZ, regTextData(IntToStr(value)));
    else
        writeValue(section, name, regtype::REG_DWORD,
                   ToLittleEndian(static_cast<std::uint32_t>(value), 4));
}

QString ReadStringIn(const RegistryTree &tree, const QString &keyPath, const QString &name,
                     const QString &def)
{
    const RegValue *value = tree.findValue(keyPath, name);
    if (!value)
        return def;
    // The default stands in for a missing value only; one of another type raises.
    if (value->type != regtype::REG_SZ && value->type != regtype::REG_EXPAND_SZ)
        raiseDataType(name);
    return textOf(*value);
}

double ReadFloatIn(const RegistryTree &tree, const QString &keyPath, const QString &name,
                   double def)
{
    const RegValue *value = tree.findValue(keyPath, name);
    if (!value)
        return def;
    // Size is tested before type, which settles the message: a string of 12 bytes fails as "Failed
    // to get data", one of 6 bytes as "Invalid data type".
    if (value->data.size() > 8)
        raiseGetData(name);
    if (value->type != regtype::REG_BINARY || value->data.size() != 8)
        raiseDataType(name);
    return std::bit_cast<double>(FromLittleEndian(value->data));
}

int ReadIntegerIn(const RegistryTree &tree, const QString &keyPath, const QString &name, int def)
{
    const RegValue *value = tree.findValue(keyPath, name);
    if (!value)
        return def;
    // Strings leave before the size test, since a text such as "115200" is longer than 4 bytes and
    // still valid. Text that is no number gives the default and raises nothing.
    if (value->type == regtype::REG_SZ)
        return StrToIntDef(textOf(*value), def);
    if (value->data.size() > 4)
        raiseGetData(name);
    // A REG_DWORD shorter than its 4 bytes holds no number.
    if (value->type != regtype::REG_DWORD || value->data.size() != 4)
        raiseDataType(name);
    // Going through 32 unsigned bits brings the sign back: FF FF FF FF reads as -1, as
    // WriteInteger stored it.
    return static_cast<int>(static_cast<std::uint32_t>(FromLittleEndian(value->data)));
}

QString TRegistryIniFile::ReadString(const QString &section, const QString &name,
                                     const QString &def)
{
    return ReadStringIn(loadTree(fileName_), sectionPath(section), name, def);
}

double TRegistryIniFile::ReadFloat(const QString &section, const QString &name, double def)
{
    return ReadFloatIn(loadTree(fileName_), sectionPath(section), name, def);
}

int TRegistryIniFile::ReadInteger(const QString &section, const QString &name, int def)
{
    return ReadIntegerIn(loadTree(fileName_), sectionPath(section), name, def);
}
