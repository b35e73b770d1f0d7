#pragma once
// The visit report's facts from a site run, so that the Site window and the
// shell tool hand the customer the same report of the same run.

#include "controller/SiteFile.h"
#include "controller/SiteRun.h"
#include "report/VisitReport.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <vector>

// How a turnstile's part of the run ended, for the report. `apply`: the run was
// an apply that wrote (not a dry run); otherwise a read, check or dry run.
VisitOutcome SiteVisitOutcome(const SiteTurnstileResult &result, bool apply);

// The report of a run over `site`: every turnstile of the site in its order,
// those the run did not take part as "not read". `results` in any order.
// `detail` gives the words for why a turnstile failed (the caller's: the window's
// or the tool's), shown under its result; empty for none. The template shown
// is the site's (else the first turnstile's own).
VisitReportData
SiteVisitReport(const Site &site, const std::vector<SiteTurnstileResult> &results, bool apply,
                const QDateTime &time, const QString &program,
                const std::function<QString(const SiteTurnstileResult &)> &detail = {});
