#pragma once
// The technician's words for what the site file reader and writer report. The
// reader returns a SiteFileError; the window and the shell tool both say it with
// this one text.

#include "controller/SiteFile.h"

#include <QString>

// One sentence naming the file, the line (when there is one), the turnstile
// where it matters, and the fault. English source, translated in context
// "SiteTexts".
QString SiteFileErrorText(const SiteFileError &error);

// "960 baud is not a standard rate": said wherever a turnstile's rate is set
// or shown, as a rate outside IsStandardBaudRate is most likely a slip.
QString UnusualBaudText(int baud);

// The shell tool's warning on such a turnstile of `site` (file, turnstile, rate),
// after which it runs all the same.
QString UnusualBaudWarning(const QString &siteFile, const SiteTurnstile &turnstile);

// "00, 16, 17": row numbers as the window shows them.
QString SiteRowList(const std::vector<int> &rows);
