#pragma once

#include "core/base/Date.h"
#include "core/session/Session.h"
#include "core/session/TrackedSession.h"
#include "core/session/TriageState.h"

#include <QString>
#include <array>
#include <vector>

namespace purrlot {

class Settings;

// Made-up sessions: a full demo board, and a parade of tiles that turn, one every few seconds,
// into tiles that want the user, so that the cats come out one after another.
namespace DemoSessions {

inline const QString key = QStringLiteral("demoBoard");
inline const QString paradeKey = QStringLiteral("demoCats");
inline const QString providerID = QStringLiteral("demo");
inline constexpr double paradeStep = 3.0;
inline constexpr int paradeCount = 10;

struct Sample {
    const char* name;
    TriageState state;
    double age;
    SessionHost host;
};

extern const std::array<Sample, 12> samples;
extern const std::array<const char*, paradeCount> paradeNames;

bool isOn(const Settings& settings);
bool paradeIsOn(const Settings& settings);

// The twelve demo tiles, in the order of `samples`, aged back from `now`.
std::vector<TrackedSession> tracked(Date now);
// The ten parade tiles, tile 1 first.
std::vector<TrackedSession> parade(Date started, Date now);
// How many parade tiles have turned, 0 to 10.
int paradeOut(Date started, Date now);

} // namespace DemoSessions

} // namespace purrlot
