#pragma once

#include <QString>
#include <QStringList>

// A built program run to its end with the locale variables set as given
// (NAME=value) and every other one of them cleared, so that it chooses its
// language from those alone.
struct LocaleRunOutput {
    int status = -1; // -1: it crashed or did not end within 20 s
    QString out, err;
};

LocaleRunOutput RunInLocale(const QString &program, const QStringList &locale,
                            const QStringList &args);
