#pragma once
// The visit report's facts from a site run, so that the Site window and the
// shell tool hand the customer the same report of the same run.

#include "controller/SiteFile.h"
#include "controller/SiteRun.h"
#include "controller/Verdict.h"
#include "report/VisitReport.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <vector>

// The report's word for a verdict (Classify): the same outcome in the report's
// fewer kinds.
VisitOutcome VisitOutcomeOf(const Verdict &verdict);

// The report of a run over `site`: every turnstile of the site in its order,
// those the run did not take part as "not read". `results` in any order, each
// judged by Classify; `apply`: the report shows what was written and saved.
// `detail` gives the words for why a turnstile failed (the caller's: the window's
// or the tool's), shown under its result; empty for none. The template shown
// is the site's (else the first turnstile's own).
VisitReportData
SiteVisitReport(const Site &site, const std::vector<SiteTurnstileResult> &results, bool apply,
                const QDateTime &time, const QString &program,
                const std::function<QString(const SiteTurnstileResult &)> &detail = {});
