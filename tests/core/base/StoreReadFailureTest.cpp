// A store whose file could not be read starts empty for the run; its next save must not
// replace the file with that empty store plus the run's changes.
#include "core/base/StoreFile.h"
#include "core/claudeapp/CoworkEvent.h"
#include "core/claudeapp/CoworkMemory.h"
#include "core/claudecode/T3ThreadStore.h"
#include "core/marks/Hidden.h"
#include "core/marks/Highlights.h"
#include "core/marks/HostIDStore.h"
#include "core/marks/Nicknames.h"
#include "core/marks/Pins.h"
#include "core/session/SessionStore.h"
#include "support/TempHome.h"
#include "support/WithoutFileRights.h"

#include <QFile>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace purrlot;

namespace {

// The file cannot be read while this lives: closed to everyone, and read without the rights that
// pass over a file's mode, as its owner meets a file made unreadable, whoever runs the test.
// (Running out of descriptors fails the read the same way, but the sanitizers' own checks need
// descriptors too.)
class Unreadable {
public:
    explicit Unreadable(const QString& file) : m_file(file), m_mode(QFile::permissions(file))
    {
        m_set = QFile::setPermissions(file, {}) && m_plainUser.isSet();
    }
    ~Unreadable() { QFile::setPermissions(m_file, m_mode); }
    bool isSet() const { return m_set; }

private:
    QString m_file;
    QFile::Permissions m_mode;
    test::WithoutFileRights m_plainUser;
    bool m_set = false;
};

// One store: the file it keeps, bytes it would load and a part of them a normal save keeps,
// and `load`, which reads the store and gives back a step that changes it and saves (true
// when the save says it wrote).
struct Case {
    const char* name;
    QString file;
    QByteArray stored;
    QByteArray kept;
    std::function<std::function<bool()>(const AppPaths&)> load;
};

std::vector<Case> cases()
{
    const QString session = QStringLiteral("claude-code:0f8e6c2a-1b2c-4d5e-8f90-123456789abc");
    return {
        {"hidden", QStringLiteral("hidden.json"), R"(["claude-code:a"])", "claude-code:a",
         [=](const AppPaths& paths) {
             auto hidden = std::make_shared<Hidden>(Hidden::load(paths));
             return [=] {
                 hidden->keys.insert(session);
                 return hidden->save(paths);
             };
         }},
        {"highlights", QStringLiteral("highlights.json"), R"(["claude-code:a"])", "claude-code:a",
         [=](const AppPaths& paths) {
             auto highlights = std::make_shared<Highlights>(Highlights::load(paths));
             return [=] {
                 highlights->keys.insert(session);
                 return highlights->save(paths);
             };
         }},
        {"pins", QStringLiteral("pins.json"), R"({"claude-code:a":3})", R"("claude-code:a":3)",
         [=](const AppPaths& paths) {
             auto pins = std::make_shared<Pins>(Pins::load(paths));
             return [=] {
                 pins->slots.insert(session, 1);
                 return pins->save(paths);
             };
         }},
        {"names", QStringLiteral("names.json"),
         R"({"claude-code:a":{"title":"Kept","subtitle":""}})", "Kept",
         [=](const AppPaths& paths) {
             auto names = std::make_shared<Nicknames>(Nicknames::load(paths));
             return [=] {
                 names->names.insert(session, CustomName{QStringLiteral("New"), {}});
                 return names->save(paths);
             };
         }},
        {"sessions", QStringLiteral("sessions.json"),
         R"({"0f8e6c2a":{"lastStatus":"idle","ackedAt":1}})", "0f8e6c2a",
         [=](const AppPaths& paths) {
             auto memory = std::make_shared<SessionMemoryMap>(SessionStore::load(paths));
             return [=] {
                 memory->insert(QStringLiteral("b"), SessionMemory{});
                 return SessionStore::save(*memory, paths);
             };
         }},
        {"host ids", QStringLiteral("host-ids.json"), R"({"a":"local_kept"})", "local_kept",
         [=](const AppPaths& paths) {
             HostIDStore& store = HostIDStore::at(HostIDStore::file(paths));
             store.hostID(QStringLiteral("a"));
             return [&store] {
                 store.record(QStringLiteral("b"), QStringLiteral("local_new"));
                 return store.saveIfChanged();
             };
         }},
        {"t3 threads", QStringLiteral("t3-threads.json"), R"({"a":"kept"})", R"("a":"kept")",
         [=](const AppPaths& paths) {
             T3ThreadStore& store = T3ThreadStore::at(T3ThreadStore::file(paths));
             store.threadID(QStringLiteral("a"));
             return [&store] {
                 store.record(QStringLiteral("0f8e6c2a-1b2c-4d5e-8f90-123456789abc"),
                              QStringLiteral("1a2b3c4d-1b2c-4d5e-8f90-123456789abc"));
                 return store.saveIfChanged();
             };
         }},
        {"cowork", QStringLiteral("cowork.json"),
         R"({"a":{"rawStatus":"idle","firstSeen":1,"lastChange":1}})", R"("a":{)",
         [=](const AppPaths& paths) {
             auto memory = std::make_shared<CoworkMemory>(
                 CoworkMemory::load(CoworkMemory::defaultFile(paths)));
             return [=] {
                 memory->record(CoworkEvent{QStringLiteral("b"), SessionStatus::busy, Date(2),
                                            QStringLiteral("running")});
                 memory->saveIfChanged();
                 return true; // it reports nothing; the file tells
             };
         }},
    };
}

} // namespace

// A store whose file could not be read reads as empty; the change made afterwards is not
// written over the file, which keeps every byte.
TEST(StoreReadFailure, AStoreThatCouldNotBeReadIsNotWrittenOver)
{
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        test::TempHome home;
        const QString file = home.write(QStringLiteral(".local/share/Purrlot/") + c.file, c.stored);
        std::function<bool()> changeAndSave;
        {
            Unreadable unreadable(file);
            ASSERT_TRUE(unreadable.isSet());
            changeAndSave = c.load(home.paths());
        }
        const bool saved = changeAndSave();
        if (c.file != u"cowork.json") {
            EXPECT_FALSE(saved);
        }
        EXPECT_EQ(home.read(file), c.stored);
    }
}

// The same stores read normally keep their contents and add the change: the refusal is only
// for files that could not be read.
TEST(StoreReadFailure, AStoreReadNormallySavesItsChange)
{
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        test::TempHome home;
        const QString file = home.write(QStringLiteral(".local/share/Purrlot/") + c.file, c.stored);
        EXPECT_TRUE(c.load(home.paths())());
        const QByteArray after = home.read(file);
        EXPECT_NE(after, c.stored);
        EXPECT_TRUE(after.contains(c.kept)) << after.toStdString();
    }
}
