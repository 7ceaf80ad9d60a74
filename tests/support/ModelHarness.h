/*
 * Builds a model that runs on fakes a test can steer, with its settings kept below a temporary
 * home. A test first registers its sources through addProvider, then calls makeModel, which passes
 * on the sources known by then and the addresses from services. The test and the model share each
 * FakeProvider, so sessions changed afterwards are what the next read returns.
 */
#pragma once

#include "core/base/Settings.h"
#include "core/model/PurrlotModel.h"
#include "core/session/SessionProvider.h"
#include "support/FakeServices.h"
#include "support/TempHome.h"

#include <functional>
#include <memory>
#include <vector>

namespace purrlot::test {

// A source whose sessions a test sets; counts its reads.
class FakeProvider final : public SessionProvider {
public:
    explicit FakeProvider(QString id, QStringList watch = {})
        : m_id(std::move(id)), m_watch(std::move(watch))
    {
    }
    std::vector<Session> sessions;
    int reads = 0;
    std::vector<Session> focused;
    // Runs at each focus, before it is counted: a lookup that takes its time, say.
    std::function<void(const Session&)> onFocus;
    QHash<QString, FileStream::Reach> reach; // by watched path

    QString id() const override { return m_id; }
    QString name() const override { return m_id; }
    ProviderSnapshot read() override
    {
        ++reads;
        return {sessions, false};
    }
    QStringList watchPaths() const override { return m_watch; }
    // A path the test has not set gives a default-constructed Reach.
    FileStream::Reach watchReach(const QString& path) const override { return reach.value(path); }
    void focus(const Session& session) override
    {
        // Calling an empty std::function would throw.
        if (onFocus)
            onFocus(session);
        focused.push_back(session);
    }

private:
    QString m_id;
    QStringList m_watch;
};

// A model over fakes in a temporary home.
struct ModelHarness {
    TempHome home;
    // Needs home to be built already: members are initialised in the order they are declared.
    Settings settings{home.paths().settingsFile()};
    FakeTime time;
    FakeIdleTime idle;
    FakePowerState power;
    FakeWakeMonitor wake;
    FakeActivity activity;
    FakeFileStreams streams;
    FakePathWatches watches;
    std::vector<std::shared_ptr<FakeProvider>> providers;

    // Hands out addresses of this harness's members, so the harness must outlive the model and
    // stay where it is.
    PurrlotModel::Services services()
    {
        PurrlotModel::Services s;
        s.paths = home.paths();
        s.settings = &settings;
        // One FakeTime is both clock and scheduler, so both follow the same time.
        s.clock = &time;
        s.scheduler = &time;
        s.idle = &idle;
        s.power = &power;
        s.wake = &wake;
        s.activity = &activity;
        s.makeStream = streams.factory();
        s.makeWatch = watches.factory();
        return s;
    }

    std::shared_ptr<FakeProvider> addProvider(const QString& id, QStringList watch = {})
    {
        auto provider = std::make_shared<FakeProvider>(id, std::move(watch));
        providers.push_back(provider);
        return provider;
    }

    std::unique_ptr<PurrlotModel> makeModel()
    {
        // The list is a copy: a provider added after this call does not reach the model.
        PurrlotModel::Providers list(providers.begin(), providers.end());
        return std::make_unique<PurrlotModel>(std::move(list), services());
    }
};

} // namespace purrlot::test
