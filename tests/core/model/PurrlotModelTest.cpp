/*
 * Checks which display titles PurrlotModel::collisions reports as shared by more than one session.
 * The helper builds bare sessions from an id, an optional title and an optional folder, and the
 * tests pass vectors of them together with a set of nicknames. The first test leaves the nicknames
 * empty, so titles come from the sessions themselves. The second keeps its sessions fixed and
 * changes only the nicknames, so its steps build on each other.
 */
#include "core/model/PurrlotModel.h"

#include <gtest/gtest.h>

using namespace purrlot;

namespace {

TrackedSession tracked(const char* id, std::optional<QString> title,
                       std::optional<QString> folder = std::nullopt)
{
    TrackedSession t;
    t.session.providerID = QStringLiteral("claude-code");
    t.session.id = QString::fromUtf8(id);
    t.session.title = std::move(title);
    t.session.workingDirectory = std::move(folder);
    return t;
}

} // namespace

// What is compared is the headline as displayed: "fix-login" and "fix-logout" both give FIX. A
// session without a title falls back on the last part of its folder, so /code/app and /work/app
// meet as APP.
TEST(PurrlotModel, CollisionsCompareDisplayTitlesExactly)
{
    const Nicknames none;
    struct Row {
        const char* what;
        std::vector<TrackedSession> sessions;
        QSet<QString> expected;
    } rows[] = {
        {"nothing", {}, {}},
        {"one alone", {tracked("a", QStringLiteral("fix-login"))}, {}},
        {"identical",
         {tracked("a", QStringLiteral("fix-login")), tracked("b", QStringLiteral("fix-logout"))},
         {"FIX"}},
        {"same headline, other subtitles",
         {tracked("a", QStringLiteral("#12 Fix")), tracked("b", QStringLiteral("12-docs"))},
         {"#12"}},
        {"same folder, no titles",
         {tracked("a", std::nullopt, QStringLiteral("/code/app")),
          tracked("b", std::nullopt, QStringLiteral("/work/app")),
          tracked("c", std::nullopt, QStringLiteral("/work/web"))},
         {"APP"}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(PurrlotModel::collisions(row.sessions, none), row.expected) << row.what;
}

TEST(PurrlotModel, CollisionsUseTheUsersNames)
{
    const std::vector<TrackedSession> sessions{tracked("a", QStringLiteral("deploy")),
                                               tracked("b", QStringLiteral("build")),
                                               tracked("c", QStringLiteral("test"))};
    Nicknames names;
    EXPECT_TRUE(PurrlotModel::collisions(sessions, names).isEmpty());

    // A user's name equal to another session's own title collides with it.
    names.set(CustomName{QStringLiteral("DEPLOY"), QString()}, sessions[1].session);
    EXPECT_EQ(PurrlotModel::collisions(sessions, names), QSet<QString>{"DEPLOY"});

    // Letter case counts.
    names.set(CustomName{QStringLiteral("Deploy"), QString()}, sessions[1].session);
    EXPECT_TRUE(PurrlotModel::collisions(sessions, names).isEmpty());

    // Names whose title is empty collide like any other title.
    names.set(CustomName{QString(), QStringLiteral("one")}, sessions[1].session);
    names.set(CustomName{QString(), QStringLiteral("two")}, sessions[2].session);
    // The expected set has one member, the empty title, and so differs from the empty set wanted
    // above.
    EXPECT_EQ(PurrlotModel::collisions(sessions, names), QSet<QString>{QString()});
}
