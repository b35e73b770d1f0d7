// The store in the registry of the current user, as the design has it: the same
// keys, value names, value types and errors as the per-user file of the Linux
// half, so that an export of one imports into the other.

#include "platform/Registry.h"

#include "platform/Conversions.h"
#include "platform/RegistryFile.h"

#include <windows.h>

#include <QtEndian>

#include <bit>
#include <optional>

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

// Little-endian bytes of a number, as the registry keeps REG_DWORD and the
// double's REG_BINARY.
template <typename T> QByteArray littleEndian(T value)
{
    const T stored = qToLittleEndian(value);
    return QByteArray(reinterpret_cast<const char *>(&stored), sizeof stored);
}

template <typename T> T fromLittleEndian(const QByteArray &data)
{
    return qFromLittleEndian<T>(data.constData());
}

std::wstring wide(const QString &text)
{
    return text.toStdWString();
}

// An open key, closed with its scope.
class Key
{
  public:
    Key() = default;
    explicit Key(HKEY key) : key_(key) {}
    ~Key()
    {
        if (key_)
            RegCloseKey(key_);
    }
    Key(Key &&other) noexcept : key_(other.key_) { other.key_ = nullptr; }
    Key &operator=(Key &&) = delete;
    Key(const Key &) = delete;
    HKEY get() const { return key_; }
    explicit operator bool() const { return key_ != nullptr; }

  private:
    HKEY key_ = nullptr;
};

// The path below HKEY_CURRENT_USER, without the root and outer backslashes.
QString relativeOf(const QString &keyPath)
{
    QString relative = keyPath;
    while (relative.startsWith(u'\\'))
        relative.remove(0, 1);
    while (relative.endsWith(u'\\'))
        relative.chop(1);
    return relative;
}

Key openKey(const QString &relative, REGSAM access)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, wide(relative).c_str(), 0, access, &key) != ERROR_SUCCESS)
        return Key();
    return Key(key);
}

// A value as the registry holds it; nothing when the key or the value is missing.
struct RawValue {
    DWORD type = REG_NONE;
    QByteArray data;
};

std::optional<RawValue> queryValue(const QString &relative, const QString &name)
{
    const Key key = openKey(relative, KEY_QUERY_VALUE);
    if (!key)
        return std::nullopt;
    const std::wstring valueName = wide(name);
    for (;;) {
        DWORD type = REG_NONE;
        DWORD size = 0;
        LONG r = RegQueryValueExW(key.get(), valueName.c_str(), nullptr, &type, nullptr, &size);
        if (r == ERROR_FILE_NOT_FOUND)
            return std::nullopt;
        if (r != ERROR_SUCCESS)
            raiseGetData(name);
        RawValue value;
        value.type = type;
        value.data.resize(static_cast<qsizetype>(size));
        r = RegQueryValueExW(key.get(), valueName.c_str(), nullptr, &type,
                             reinterpret_cast<BYTE *>(value.data.data()), &size);
        // Another writer made it longer between the two calls: ask again.
        if (r == ERROR_MORE_DATA)
            continue;
        if (r == ERROR_FILE_NOT_FOUND)
            return std::nullopt;
        if (r != ERROR_SUCCESS)
            raiseGetData(name);
        value.type = type;
        value.data.resize(static_cast<qsizetype>(size));
        return value;
    }
}

bool isText(DWORD type)
{
    return type == REG_SZ || type == REG_EXPAND_SZ;
}

// The text of a string value: UTF-16 up to its first NUL (a value stored
// without its NUL ends with its data).
QString textOf(const QByteArray &data)
{
    const auto *units = reinterpret_cast<const char16_t *>(data.constData());
    const qsizetype count = data.size() / 2;
    qsizetype length = 0;
    while (length < count && units[length] != 0)
        ++length;
    return QString::fromUtf16(units, length);
}

QByteArray textData(const QString &text)
{
    QByteArray data(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    data.append(2, '\0');
    return data;
}

} // namespace

QString RegistryFilePath()
{
    return kRoot;
}

bool RegistryKeyExists(const QString &keyPath)
{
    return bool(openKey(relativeOf(keyPath), KEY_READ));
}

TRegistryIniFile::TRegistryIniFile(const QString &keyPath) : fileName_(kRoot)
{
    const QString relative = relativeOf(keyPath);
    keyPath_ = relative;
    HKEY key = nullptr;
    // Not reported, as the class library does not report it: the reads then give
    // their defaults and the first write reports its own failure.
    if (RegCreateKeyExW(HKEY_CURRENT_USER, wide(relative).c_str(), 0, nullptr,
                        REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE, nullptr, &key,
                        nullptr) == ERROR_SUCCESS)
        RegCloseKey(key);
}

QString TRegistryIniFile::sectionPath(const QString &section) const
{
    if (section.isEmpty())
        return keyPath_;
    return keyPath_.isEmpty() ? section : keyPath_ + u'\\' + section;
}

void TRegistryIniFile::writeValue(const QString &section, const QString &name, std::uint32_t type,
                                  const QByteArray &data)
{
    HKEY raw = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, wide(sectionPath(section)).c_str(), 0, nullptr,
                        REG_OPTION_NON_VOLATILE, KEY_SET_VALUE | KEY_QUERY_VALUE, nullptr, &raw,
                        nullptr) != ERROR_SUCCESS)
        raise(QStringLiteral("Failed to create key %1").arg(ShownInMessage(section)));
    const Key key(raw);
    if (RegSetValueExW(key.get(), wide(name).c_str(), 0, type,
                       reinterpret_cast<const BYTE *>(data.constData()),
                       static_cast<DWORD>(data.size())) != ERROR_SUCCESS)
        raise(QStringLiteral("Failed to set data for '%1'").arg(ShownInMessage(name)));
}

void TRegistryIniFile::WriteString(const QString &section, const QString &name,
                                   const QString &value)
{
    writeValue(section, name, REG_SZ, textData(value));
}

void TRegistryIniFile::WriteFloat(const QString &section, const QString &name, double value)
{
    writeValue(section, name, REG_BINARY, littleEndian(std::bit_cast<std::uint64_t>(value)));
}

void TRegistryIniFile::WriteInteger(const QString &section, const QString &name, int value)
{
    const std::optional<RawValue> old = queryValue(sectionPath(section), name);
    if (old && old->type == REG_SZ)
        writeValue(section, name, REG_SZ, textData(IntToStr(value)));
    else
        writeValue(section, name, REG_DWORD, littleEndian(static_cast<std::uint32_t>(value)));
}

QString TRegistryIniFile::ReadString(const QString &section, const QString &name,
                                     const QString &def)
{
    const std::optional<RawValue> value = queryValue(sectionPath(section), name);
    if (!value)
        return def;
    if (!isText(value->type))
        raiseDataType(name);
    return textOf(value->data);
}

double TRegistryIniFile::ReadFloat(const QString &section, const QString &name, double def)
{
    const std::optional<RawValue> value = queryValue(sectionPath(section), name);
    if (!value)
        return def;
    if (value->data.size() > 8)
        raiseGetData(name);
    if (value->type != REG_BINARY || value->data.size() != 8)
        raiseDataType(name);
    return std::bit_cast<double>(fromLittleEndian<std::uint64_t>(value->data));
}

int TRegistryIniFile::ReadInteger(const QString &section, const QString &name, int def)
{
    const std::optional<RawValue> value = queryValue(sectionPath(section), name);
    if (!value)
        return def;
    if (value->type == REG_SZ)
        return StrToIntDef(textOf(value->data), def);
    if (value->data.size() > 4)
        raiseGetData(name);
    // A REG_DWORD shorter than its 4 bytes holds no number.
    if (value->type != REG_DWORD || value->data.size() != 4)
        raiseDataType(name);
    return static_cast<int>(fromLittleEndian<std::uint32_t>(value->data));
}
