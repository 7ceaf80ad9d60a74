/*
 * Checks how a key press, given as modifier flags, characters and a special-key flag, turns into
 * one SearchKeyCommand. A single table pairs presses with the commands they must give. Each press
 * goes through a small adapter to SearchKeyCommand::of, and the result is compared whole, so an
 * edit's action name or a source filter counts as well as the kind. The cases share no state, so
 * their order is free.
 */
#include "core/search/SearchKeyCommand.h"

#include <gtest/gtest.h>

using namespace purrlot;

namespace {

using Kind = SearchKeyCommand::Kind;

// The defaults are a press with only the command key held and no characters, so a case names just
// what differs. Designated initializers must follow the order of these fields.
struct Press {
    bool command = true;
    bool control = false;
    bool option = false;
    bool shift = false;
    const char16_t* key = u"";
    bool special = false;
};

SearchKeyCommand of(const Press& p)
{
    return SearchKeyCommand::of(p.command, p.control, p.option, p.shift, QStringView(p.key),
                                p.special);
}

} // namespace

TEST(SearchKeyCommand, MapsCommandKeyPresses)
{
    struct Case {
        const char* name;
        Press press;
        SearchKeyCommand command;
    };
    const auto plain = SearchKeyCommand::plain;
    const auto edit = [](const char* action) {
        return SearchKeyCommand::ofEdit(QString::fromLatin1(action));
    };
    // The same character changes meaning with the modifiers: w closes, but with shift or option it
    // is swallowed. The special flag outranks option, since the two together still pass through.
    // Without shift, both w and W close.
    const Case cases[] = {
        {"no command key", {.command = false, .key = u"w"}, plain(Kind::passThrough)},
        {"no command key, control held",
         {.command = false, .control = true, .key = u"w"},
         plain(Kind::passThrough)},
        {"a special key", {.key = u"w", .special = true}, plain(Kind::passThrough)},
        {"a special key with option", {.option = true, .special = true}, plain(Kind::passThrough)},
        {"option and w", {.option = true, .key = u"w"}, plain(Kind::swallow)},
        {"control, shift and c",
         {.control = true, .shift = true, .key = u"c"},
         plain(Kind::swallow)},
        {"shift c", {.shift = true, .key = u"C"}, plain(Kind::copyCommand)},
        {"shift z", {.shift = true, .key = u"Z"}, edit("redo:")},
        {"shift .", {.shift = true, .key = u"."}, plain(Kind::toggleHidden)},
        {"shift >", {.shift = true, .key = u">"}, plain(Kind::toggleHidden)},
        {"shift w", {.shift = true, .key = u"w"}, plain(Kind::swallow)},
        {"w", {.key = u"w"}, plain(Kind::close)},
        {"W", {.key = u"W"}, plain(Kind::close)},
        {".", {.key = u"."}, plain(Kind::close)},
        {"r", {.key = u"r"}, plain(Kind::showInFinder)},
        {"f", {.key = u"f"}, plain(Kind::focusField)},
        {"1", {.key = u"1"}, SearchKeyCommand::ofSource(SearchSourceFilter::all)},
        {"2", {.key = u"2"}, SearchKeyCommand::ofSource(SearchSourceFilter::claudeCode)},
        {"3", {.key = u"3"}, SearchKeyCommand::ofSource(SearchSourceFilter::claudeApp)},
        {"4", {.key = u"4"}, plain(Kind::swallow)},
        {"a", {.key = u"a"}, edit("selectAll:")},
        {"c", {.key = u"c"}, edit("copy:")},
        {"v", {.key = u"v"}, edit("paste:")},
        {"x", {.key = u"x"}, edit("cut:")},
        {"z", {.key = u"z"}, edit("undo:")},
        {"q", {.key = u"q"}, plain(Kind::swallow)},
        {"two characters", {.key = u"ww"}, plain(Kind::swallow)},
        {"no characters", {.key = u""}, plain(Kind::swallow)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(of(c.press), c.command);
    }
}
