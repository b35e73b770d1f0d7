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

// "00, 16, 17": row numbers as the window shows them.
QString SiteRowList(const std::vector<int> &rows);
