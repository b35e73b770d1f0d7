#pragma once
// The parameter set a write or verify works from, and the file a read saves:
// the tool's thin glue over the parameter set format.

#include "controller/ParameterRows.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>

struct RowSet {
    // By row number 00..18; empty: the row is not part of the set.
    std::array<std::optional<std::uint8_t>, kRowCount> values{};
};

struct RowSetResult {
    std::optional<RowSet> set;
    QString error; // for the technician, naming the file or argument
};

// One FILE argument is a parameter set file; otherwise every argument is NN=VALUE.
// Any unknown row, value outside 0..255 or unreadable file refuses the whole set.
RowSetResult LoadRowSet(const QStringList &arguments);

// Saves the rows that hold a value as a parameter set file, replacing `path`
// atomically; empty on success, else the reason.
QString SaveRowSet(const QString &path, const RowSet &set, const QString &port,
                   const QString &device);
