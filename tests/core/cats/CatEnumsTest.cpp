/*
 * Checks the cat preferences: their raw names, their titles and how they are kept in Settings.
 * Choices are saved as raw names under fixed keys, so changing a name or key would orphan values
 * already stored. Reading falls back to a default when the value is missing, unknown or of the
 * wrong type, and leaves what is stored untouched. Tests that need storage make their own Store.
 */
#include "core/cats/CatClickModifier.h"
#include "core/cats/CatSettings.h"
#include "core/cats/CatSize.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

using namespace purrlot;

namespace {

// The order of the members matters: settings takes its path from home, so home must be built
// first, and it is destroyed last.
struct Store {
    test::TempHome home;
    Settings settings{home.paths().settingsFile()};
};

} // namespace

TEST(CatSize, CasesTitlesAndTheStoredChoice)
{
    struct Row {
        CatSize size;
        const char* raw;
        const char* title;
    };
    const Row rows[] = {{CatSize::small, "small", "Small"},
                        {CatSize::medium, "medium", "Medium"},
                        {CatSize::large, "large", "Large"}};
    // This stops the test on a length mismatch, before the loop could index past the end of
    // allCases.
    ASSERT_EQ(CatSizes::allCases.size(), std::size(rows));
    // Comparing by index fixes the order of allCases as well as its contents.
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].raw);
        EXPECT_EQ(CatSizes::allCases[i], rows[i].size);
        EXPECT_EQ(toString(rows[i].size), QString::fromLatin1(rows[i].raw));
        EXPECT_EQ(fromString<CatSize>(QString::fromLatin1(rows[i].raw)), rows[i].size);
        EXPECT_EQ(CatSizes::title(rows[i].size), QString::fromLatin1(rows[i].title));
    }

    Store s;
    EXPECT_EQ(CatSizes::current(s.settings), CatSize::medium) << "nothing stored";
    CatSizes::save(CatSize::large, s.settings);
    // The raw name is stored, neither the title nor a number.
    EXPECT_EQ(s.settings.value(QStringLiteral("cats.size")), QVariant(QStringLiteral("large")));
    EXPECT_EQ(CatSizes::current(s.settings), CatSize::large);
    // Something we did not write reads as medium and stays as it was.
    for (const QVariant& odd : {QVariant(QStringLiteral("Large")), QVariant(2.0), QVariant(true)}) {
        // "Large" is the title and not the raw name, and the number and the boolean are no strings
        // at all; none of them may pass for a size.
        s.settings.setValue(QStringLiteral("cats.size"), odd);
        EXPECT_EQ(CatSizes::current(s.settings), CatSize::medium) << odd.toString().toStdString();
        // Reading must not write the fallback back over the stored value.
        EXPECT_EQ(s.settings.value(QStringLiteral("cats.size")), odd);
    }
}

TEST(CatClickAction, CasesTitlesAndSnoozes)
{
    struct Row {
        CatClickAction action;
        const char* raw;
        const char* title;
    };
    const Row rows[] = {
        {CatClickAction::sendHome, "sendHome", "Send it home"},
        {CatClickAction::snooze1, "snooze1", "Snooze for 1 minute"},
        {CatClickAction::snooze2, "snooze2", "Snooze for 2 minutes"},
        {CatClickAction::snooze5, "snooze5", "Snooze for 5 minutes"},
        {CatClickAction::snooze10, "snooze10", "Snooze for 10 minutes"},
        {CatClickAction::stopNagging, "stopNagging", "Turn Doz Ava off for its tile"},
    };
    ASSERT_EQ(CatClickActions::allCases.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].raw);
        EXPECT_EQ(CatClickActions::allCases[i], rows[i].action);
        EXPECT_EQ(toString(rows[i].action), QString::fromLatin1(rows[i].raw));
        EXPECT_EQ(fromString<CatClickAction>(QString::fromLatin1(rows[i].raw)), rows[i].action);
        EXPECT_EQ(CatClickActions::title(rows[i].action), QString::fromLatin1(rows[i].title));
    }
    // Only the timed actions belong here, shortest first; sendHome and stopNagging stay out.
    EXPECT_EQ(CatClickActions::snoozes,
              (std::array{CatClickAction::snooze1, CatClickAction::snooze2, CatClickAction::snooze5,
                          CatClickAction::snooze10}));
    // A well-formed but unknown name gives nothing; it is not matched to the nearest snooze.
    EXPECT_EQ(fromString<CatClickAction>(u"snooze3"), std::nullopt);
}

TEST(CatClickModifier, KeysDefaultsSymbolsAndTheStoredAction)
{
    using M = CatClickModifier;
    EXPECT_EQ(CatClickModifiers::allCases, (std::array{M::command, M::option}));
    EXPECT_EQ(toString(M::command), QStringLiteral("command"));
    EXPECT_EQ(fromString<CatClickModifier>(u"option"), M::option);
    EXPECT_EQ(CatClickModifiers::key(M::command), QStringLiteral("cats.commandClick"));
    EXPECT_EQ(CatClickModifiers::key(M::option), QStringLiteral("cats.optionClick"));
    EXPECT_EQ(CatClickModifiers::symbol(M::command), QString::fromUtf8("⌘"));
    EXPECT_EQ(CatClickModifiers::symbol(M::option), QString::fromUtf8("⌥"));

    Store s;
    // The two modifiers have different defaults, so an empty store already shows which one was
    // asked.
    EXPECT_EQ(CatClickModifiers::action(M::command, s.settings), CatClickAction::sendHome);
    EXPECT_EQ(CatClickModifiers::action(M::option, s.settings), CatClickAction::snooze5);
    CatClickModifiers::set(M::option, CatClickAction::stopNagging, s.settings);
    EXPECT_EQ(s.settings.value(QStringLiteral("cats.optionClick")),
              QVariant(QStringLiteral("stopNagging")));
    EXPECT_EQ(CatClickModifiers::action(M::option, s.settings), CatClickAction::stopNagging);
    EXPECT_EQ(CatClickModifiers::action(M::command, s.settings), CatClickAction::sendHome)
        << "each modifier has its own key";
    // An unknown action name falls back to this modifier's own default and stays in the store.
    s.settings.setValue(QStringLiteral("cats.commandClick"), QStringLiteral("nap"));
    EXPECT_EQ(CatClickModifiers::action(M::command, s.settings), CatClickAction::sendHome);
    EXPECT_EQ(s.settings.value(QStringLiteral("cats.commandClick")),
              QVariant(QStringLiteral("nap")));
}

TEST(CatSettings, SwitchesReadTheirDefaultsWhenMissingOrNotBoolean)
{
    Store s;
    EXPECT_TRUE(s.settings.get(CatSettings::whenWaiting));
    EXPECT_TRUE(s.settings.get(CatSettings::whenFinished));
    EXPECT_FALSE(s.settings.get(CatSettings::everyTile));
    // Both values would convert to the opposite of their default: 0.0 to false, and "true" to
    // true. Getting the defaults back shows that only real booleans are accepted.
    s.settings.setValue(QStringLiteral("cats.whenWaiting"), 0.0);
    s.settings.setValue(QStringLiteral("cats.everyTile"), QStringLiteral("true"));
    EXPECT_TRUE(s.settings.get(CatSettings::whenWaiting));
    EXPECT_FALSE(s.settings.get(CatSettings::everyTile));
    // The stored booleans are again the opposite of the defaults, so a read that ignored them
    // would fail.
    s.settings.setValue(QStringLiteral("cats.whenFinished"), false);
    s.settings.setValue(QStringLiteral("cats.everyTile"), true);
    EXPECT_FALSE(s.settings.get(CatSettings::whenFinished));
    EXPECT_TRUE(s.settings.get(CatSettings::everyTile));
}
