// Feeds arbitrary bytes to the site file reader. Beyond not crashing: a refusal
// always says where and why; a site that reads can be saved; its text read again
// is the same site and writes the same text; and an edit of it (turnstiles in
// reverse order, the first one removed, one added) reads back as edited.

#include "FuzzCheck.h"

#include "controller/SiteFile.h"
#include "texts/SiteTexts.h"

#include <QByteArray>
#include <QStringList>

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace
{

QString describe(const Site &site)
{
    QStringList parts = {site.name, site.templateFile};
    for (const SiteTurnstile &t : site.turnstiles)
        parts << t.name << t.port << QString::number(t.baud) << QString::number(t.gate)
              << t.templateFile << t.note;
    return parts.join(QChar(0));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const SiteFileResult read = parseSiteText(bytes, QStringLiteral("fuzz.mvsite"));
    if (!read.ok()) {
        FUZZ_CHECK(!SiteFileErrorText(read.error).isEmpty(), "a refusal says why");
        return 0;
    }
    const Site &site = *read.site;
    FUZZ_CHECK(!checkSite(site, QStringLiteral("fuzz.mvsite")), "what reads can be saved");

    const QByteArray text = formatSite(site);
    const SiteFileResult again = parseSiteText(text, QStringLiteral("again.mvsite"));
    FUZZ_CHECK(again.ok(), "the written text reads");
    FUZZ_CHECK(describe(*again.site) == describe(site), "the written text is the same site");
    FUZZ_CHECK(formatSite(*again.site) == text, "writing is stable");

    Site edited = site;
    std::reverse(edited.turnstiles.begin(), edited.turnstiles.end());
    if (!edited.turnstiles.empty())
        edited.turnstiles.pop_back();
    SiteTurnstile added;
    added.name = QStringLiteral("fuzz added");
    added.port = QStringLiteral("tcp://fuzz.invalid:1");
    added.gate = true;
    if (!edited.find(added.name)) {
        edited.turnstiles.insert(edited.turnstiles.begin() + edited.turnstiles.size() / 2, added);
        if (checkSite(edited, QStringLiteral("edited.mvsite")))
            return 0; // the added port may be one a turnstile already uses
        const SiteFileResult back =
            parseSiteText(formatSite(edited), QStringLiteral("edited.mvsite"));
        FUZZ_CHECK(back.ok(), "an edited site reads back");
        FUZZ_CHECK(describe(*back.site) == describe(edited), "an edited site reads back as edited");
    }
    return 0;
}
