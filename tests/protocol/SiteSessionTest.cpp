// What the Site window knows of its turnstiles, fed with a run's news by hand:
// no window, no line.
#include "controller/SiteSession.h"
#include "controller/ParameterRows.h"

#include <gtest/gtest.h>

namespace
{

ParameterSet values(std::uint8_t row4)
{
    ParameterSet set;
    for (int row = 0; row < kMainRowCount; ++row)
        set.values[std::size_t(row)] = std::uint8_t(10 + row);
    set.values[4] = row4;
    return set;
}

Site twoTurnstiles()
{
    Site site;
    site.name = QStringLiteral("North");
    for (const char *name : {"A", "B"}) {
        SiteTurnstile t;
        t.name = QString::fromLatin1(name);
        t.port = QStringLiteral("COM") + t.name;
        t.templateSet = values(14);
        site.turnstiles.push_back(t);
    }
    return site;
}

SiteTurnstileResult checked(int turnstile, std::uint8_t row4)
{
    SiteTurnstileResult r;
    r.turnstile = turnstile;
    r.command = SiteCommand::Check;
    r.templated = true;
    r.opened = true;
    r.values = values(row4);
    r.readComplete = true;
    if (row4 != 14)
        r.differences = {TemplateDifference{4, 4, row4, 14}};
    return r;
}

// The news as it comes: waiting, reading row by row (a row heard before its
// phase too), then the verdict and the counts once the run is over.
TEST(SiteSession, FollowsARunAndCountsWhatItCameTo)
{
    SiteSession session(twoTurnstiles());
    session.Begin({0, 1}, SiteCommand::Check);
    EXPECT_EQ(session.state(0).activity, SiteTurnstileState::Activity::Waiting);

    session.Row(1, SitePhase::Read);
    EXPECT_EQ(session.state(1).activity, SiteTurnstileState::Activity::Running);
    EXPECT_EQ(session.state(1).rowsDone, 1);
    EXPECT_EQ(session.state(1).rowsTotal, kMainRowCount);

    session.Finished(checked(0, 14));
    SiteTurnstileResult silent;
    silent.turnstile = 1;
    silent.command = SiteCommand::Check;
    silent.templated = true;
    silent.opened = true;
    silent.stoppedIn = SitePhase::Read;
    silent.stoppedAt = 1;
    silent.failure = {TransactionOutcome::NoAnswer, 0};
    session.End({checked(0, 14), silent});

    EXPECT_EQ(session.state(0).verdict->outcome, Outcome::Matches);
    EXPECT_EQ(session.state(0).link, SiteTurnstileState::Link::Released);
    EXPECT_EQ(session.state(1).verdict->outcome, Outcome::NoAnswer);
    EXPECT_EQ(session.state(1).verdict->row, 1);
    EXPECT_FALSE(session.state(1).values) << "nothing complete was read of it";
    const SiteRunCounts counts = session.Counts();
    EXPECT_EQ(counts.asExpected, 1);
    EXPECT_EQ(counts.failed, 1);
    EXPECT_EQ(session.Results().size(), 2u);
    EXPECT_FALSE(session.LastRunApplied());
}

// An edited site keeps what is known of a turnstile by its name and line, in its
// new place, and judges a check again against the template it has now; a
// turnstile whose line changed starts afresh.
TEST(SiteSession, AnEditedSiteKeepsWhatIsKnownAndComparesAfresh)
{
    SiteSession session(twoTurnstiles());
    session.Begin({0, 1}, SiteCommand::Check);
    session.End({checked(0, 12), checked(1, 14)});
    ASSERT_EQ(session.state(0).verdict->outcome, Outcome::Differs);

    Site edited = twoTurnstiles();
    std::swap(edited.turnstiles[0], edited.turnstiles[1]);
    edited.turnstiles[1].templateSet = values(12);      // A's template now holds what A holds
    edited.turnstiles[0].port = QStringLiteral("COM9"); // B moved to another line
    session.Replace(edited);

    EXPECT_FALSE(session.state(0).verdict) << "B on another line is not known";
    ASSERT_TRUE(session.state(1).verdict);
    EXPECT_EQ(session.state(1).verdict->outcome, Outcome::Matches);
    EXPECT_TRUE(session.state(1).differences.empty());
    ASSERT_EQ(session.Results().size(), 1u);
    EXPECT_EQ(session.Results()[0].turnstile, 1);
    EXPECT_TRUE(session.RunTurnstiles().empty());
}

} // namespace
