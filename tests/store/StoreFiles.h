#pragma once
// Small helpers of the store tests: the registry file's bytes and raw values put
// into it as another program (or a hand edit) would leave them.

#include "platform/RegistryFile.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <bit>
#include <cstdint>
#include <stdexcept>

inline const QString kMorvalinKey = QStringLiteral("HKEY_CURRENT_USER\\Software\\Morvalin");
inline const QString kDcbKey = kMorvalinKey + QStringLiteral("\\DCB");
inline const QString kComSettingsKey = kMorvalinKey + QStringLiteral("\\ComSettings");

inline QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

inline void writeFileBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

// Sets one raw value in the store file, keeping everything else in it.
inline void putRawValue(const QString &file, const QString &key, const QString &name,
                        std::uint32_t type, const QByteArray &data)
{
    RegistryTree tree = loadRegistryFile(file);
    tree.createKey(key);
    tree.setValue(key, RegValue{name, type, data});
    if (!saveRegistryFile(file, tree))
        throw std::runtime_error("cannot save " + file.toStdString());
}

inline QByteArray doubleBytes(double value)
{
    QByteArray data(8, '\0');
    const auto bits = std::bit_cast<std::uint64_t>(value);
    for (int b = 0; b < 8; ++b)
        data[b] = static_cast<char>((bits >> (8 * b)) & 0xFF);
    return data;
}
