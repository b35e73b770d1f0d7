#pragma once
// The parameter set a write or verify works from, and the file a read saves:
// the tool's thin glue over the parameter set module.

#include "controller/ParameterSet.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

using RowSet = ParameterSet;

struct RowSetResult {
    std::optional<RowSet> set;
    QString error; // for the technician, naming the file or argument
};

// One argument without "=" is a parameter set file; otherwise every argument is
// NN=VALUE. Any fault refuses the whole set.
RowSetResult LoadRowSet(const QStringList &arguments);

// Whether LoadRowSet took `arguments` as a parameter set file.
bool IsSetFileArgument(const QStringList &arguments);

// The rows of `set` (among `rows`, or all) whose values lie outside their
// ranges, in order.
std::vector<int> RowNumbersOutsideTheirRanges(const RowSet &set, const std::vector<int> &rows = {});

// The same rows as the technician reads them, a line each
// ("  05=200  [ 3...12 ]"); empty when there are none.
// Such values from a file are written only when the technician says so.
QStringList RowsOutsideTheirRanges(const RowSet &set, const std::vector<int> &rows = {});

// Why a write from `file` does not go ahead: its rows `outside` their ranges
// (RowsOutsideTheirRanges), and how to write them all the same.
QString OutOfRangeRefusal(const QString &file, const QStringList &outside);

// Saves the rows read as a parameter set file, replacing `path` atomically;
// empty on success, else the reason.
QString SaveRowSet(const QString &path, RowSet set, const QString &port, const QString &device);
