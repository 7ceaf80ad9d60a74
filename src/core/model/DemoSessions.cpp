/*
 * Builds made-up tiles for the board from two fixed tables. One set ages every sample back from
 * the given moment; the other works out each tile's state from a start and the current moment.
 * Nothing is remembered between calls, so the same arguments give the same tiles, and the caller
 * must keep the parade's start. Both sets go through the same two helpers, one making the session
 * and one wrapping it as a tile.
 */
#include "core/model/DemoSessions.h"

#include "core/base/Settings.h"

#include <algorithm>
#include <cmath>

namespace purrlot::DemoSessions {

// Ages are in seconds, so 691200 is eight days. Each name also serves as the session's id in
// tracked(), so no two may be equal.
const std::array<Sample, 12> samples = {{
    {"api-rate-limiting-9f", TriageState::blocked, 840, SessionHost::vsCode},
    {"checkout-flow-redesign-2c", TriageState::blocked, 95, SessionHost::vsCode},
    {"search-indexing-b1", TriageState::done, 240, SessionHost::vsCode},
    {"Weekend trip planner", TriageState::done, 7200, SessionHost::desktop},
    {"migrate-to-cloud-6-44", TriageState::working, 1200, SessionHost::vsCode},
    {"docs-site-rebuild-7e", TriageState::working, 180, SessionHost::vsCode},
    {"webhook-retries-6b", TriageState::working, 600, SessionHost::vsCode},
    {"flaky-test-triage-d3", TriageState::recent, 360, SessionHost::vsCode},
    {"Pricing page copy", TriageState::recent, 900, SessionHost::desktop},
    {"image-upload-retry-55", TriageState::stale, 14400, SessionHost::vsCode},
    {"legacy-csv-import-a8", TriageState::stale, 691200, SessionHost::vsCode},
    {"onboarding-emails-12", TriageState::stale, 75600, SessionHost::terminal},
}};

// Tile i takes entry i - 1. A list shorter than paradeCount would still compile and leave null
// names at its end.
const std::array<const char*, paradeCount> paradeNames = {
    "api-rate-limiting-9f", "Weekend trip planner", "checkout-flow-redesign-2c",
    "search-indexing-b1",   "webhook-retries-6b",   "Pricing page copy",
    "migrate-to-cloud-6-44", "docs-site-rebuild-7e", "flaky-test-triage-d3",
    "onboarding-emails-12",
};

namespace {

Session demoSession(const QString& id, const QString& name, SessionHost host,
                    SessionStatus status, Date started, Date statusTime)
{
    Session s;
    s.providerID = providerID;
    s.id = id;
    s.title = name;
    s.workingDirectory = QStringLiteral("/work/") + name;
    s.host = host;
    s.status = status;
    s.startedAt = started;
    s.statusUpdatedAt = statusTime;
    // Shared by all demo sessions. The model takes the processes it watches from its gathered
    // sessions, which these never join.
    s.processID = 1234;
    s.titleIsDerived = true;
    return s;
}

TrackedSession demoTile(Session session, TriageState state, Date since, double age)
{
    TrackedSession t;
    t.session = std::move(session);
    t.state = state;
    t.since = since;
    t.age = age;
    // Only a blocked tile carries a reason; the others keep the field's default.
    if (state == TriageState::blocked)
        t.reason = QStringLiteral("permission prompt");
    t.acknowledgedAt = Date::distantPast();
    return t;
}

} // namespace

bool isOn(const Settings& settings) { return settings.platformBool(key); }

bool paradeIsOn(const Settings& settings) { return settings.platformBool(paradeKey); }

std::vector<TrackedSession> tracked(Date now)
{
    std::vector<TrackedSession> tiles;
    tiles.reserve(samples.size());
    for (const Sample& sample : samples) {
        // The moment moves along with `now`, so a sample of age 840 is 14 minutes old at every
        // call and never grows older.
        const Date moment = now - sample.age;
        const QString name = QString::fromUtf8(sample.name);
        // A blocked sample is idle here too: its state is handed to demoTile() as given, not
        // worked out from the status.
        const SessionStatus status =
            sample.state == TriageState::working ? SessionStatus::busy : SessionStatus::idle;
        tiles.push_back(demoTile(demoSession(name, name, sample.host, status, moment, moment),
                                 sample.state, moment, sample.age));
    }
    return tiles;
}

std::vector<TrackedSession> parade(Date started, Date now)
{
    std::vector<TrackedSession> tiles;
    tiles.reserve(paradeCount);
    for (int i = 1; i <= paradeCount; ++i) {
        // Tile 1 turns 3 seconds after the start and tile 10 after 30.
        const Date turning = started + paradeStep * i;
        const bool turned = now >= turning;
        // Odd tiles turn to blocked and even ones to done, so the two kinds alternate.
        const TriageState state = !turned ? TriageState::working
                                  : (i % 2 == 1) ? TriageState::blocked
                                                 : TriageState::done;
        // A turned tile ages from its own turning. At 7.5 seconds, tile 2 is done with age 1.5,
        // while tile 3 is still working with age 7.5.
        const Date since = turned ? turning : started;
        const QString name = QString::fromUtf8(paradeNames[i - 1]);
        Session s = demoSession(QStringLiteral("parade-%1").arg(i), name, SessionHost::vsCode,
                                turned ? SessionStatus::idle : SessionStatus::busy, started, since);
        tiles.push_back(demoTile(std::move(s), state, since, now - since));
    }
    return tiles;
}

int paradeOut(Date started, Date now)
{
    // At 7.5 seconds this gives 2, the same tiles that parade() shows as turned.
    const double steps = std::floor((now - started) / paradeStep);
    // Clamped before the cast: a moment before the start gives 0, and a very long run cannot
    // overflow the int.
    return static_cast<int>(std::clamp(steps, 0.0, double(paradeCount)));
}

} // namespace purrlot::DemoSessions
