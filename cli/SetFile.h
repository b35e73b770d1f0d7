#pragma once
// The parameter set a write or verify works from, and the file a read saves:
// the tool's thin glue over the parameter set module.

#include "controller/ParameterSet.h"

#include <QString>
#include <QStringList>
#include <optional>

using RowSet = ParameterSet;

struct RowSetResult {
    std::optional<RowSet> set;
    QString error; // for the technician, naming the file or argument
};

// One argument without "=" is a parameter set file; otherwise every argument is
// NN=VALUE. Any fault refuses the whole set.
RowSetResult LoadRowSet(const QStringList &arguments);

// Saves the rows read as a parameter set file, replacing `path` atomically;
// empty on success, else the reason.
QString SaveRowSet(const QString &path, RowSet set, const QString &port, const QString &device);
