#pragma once
// Stand-in for the registry-backed ini file of the Windows class library: a
// section is a subkey of the key, a name is a value. It works on the per-user
// registry file (platform/RegistryFile.h) and offers only what the settings store
// uses, with that class's defaults, type rules and error messages.

#include "platform/RegistryFile.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <stdexcept>

// The store's operations raise ERegistryException (platform/RegistryFile.h) with
// the class library's messages: "Failed to create key <section>", "Failed to set
// data for '<name>'", "Failed to get data for '<name>'", "Invalid data type for
// '<name>'"; and RegistryFileError, one of them, when the registry file cannot be
// read or parsed (worded by the texts layer: ExceptionText).

// The typed reads of TRegistryIniFile on a tree already loaded, by the key's full
// path: the same defaults, type rules and errors.
QString ReadStringIn(const RegistryTree &tree, const QString &keyPath, const QString &name,
                     const QString &def);
double ReadFloatIn(const RegistryTree &tree, const QString &keyPath, const QString &name,
                   double def);
int ReadIntegerIn(const RegistryTree &tree, const QString &keyPath, const QString &name, int def);

// Where every TRegistryIniFile reads and writes: on Linux the per-user registry
// file MorvalinConfigDir()/registry.reg; on Windows the registry itself
// ("HKEY_CURRENT_USER").
QString RegistryFilePath();

// Whether `keyPath` exists under HKEY_CURRENT_USER, looked at without creating
// it (a TRegistryIniFile creates its key). A store that cannot be read raises
// the registry error.
bool RegistryKeyExists(const QString &keyPath);

class TRegistryIniFile
{
  public:
    // Opens `keyPath` under HKEY_CURRENT_USER and creates it when missing, also for
    // reading; a failure to store the new key is not reported (reads then give
    // their defaults). A registry file that cannot be read or parsed raises at
    // once and is left as it is.
    explicit TRegistryIniFile(const QString &keyPath);

    // Every write replaces the registry file atomically, so a failure leaves the
    // values written before it. Creating a missing section that cannot be stored
    // raises "Failed to create key"; a value that cannot be stored raises
    // "Failed to set data".

    // REG_SZ with its terminating NUL.
    void WriteString(const QString &section, const QString &name, const QString &value);
    // REG_BINARY, the 8 bytes of the IEEE double, little-endian.
    void WriteFloat(const QString &section, const QString &name, double value);
    // REG_DWORD, 4 bytes little-endian; over an existing REG_SZ value the signed
    // decimal text as REG_SZ.
    void WriteInteger(const QString &section, const QString &name, int value);

    // Reads give `def` when the section or the value is missing.
    // REG_SZ or REG_EXPAND_SZ (not expanded), up to its first NUL.
    QString ReadString(const QString &section, const QString &name, const QString &def);
    // REG_BINARY of exactly 8 bytes; more bytes: "Failed to get data"; fewer or
    // another type: "Invalid data type".
    double ReadFloat(const QString &section, const QString &name, double def);
    // REG_SZ: its text converted by StrToIntDef(text, def). REG_DWORD of 4 bytes:
    // the number. More than 4 bytes: "Failed to get data"; anything else:
    // "Invalid data type".
    int ReadInteger(const QString &section, const QString &name, int def);

  private:
    QString sectionPath(const QString &section) const;
    void writeValue(const QString &section, const QString &name, std::uint32_t type,
                    const QByteArray &data);

    QString fileName_;
    QString keyPath_; // full path, root included
};
