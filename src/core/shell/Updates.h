#pragma once

#include "core/base/Settings.h"

#include <QSet>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

namespace purrlot {

// The program's side of a software-update framework: whether this build has an update feed at
// all, the updater made the first time the user asks for a check, the release channels the
// user wants, and bringing the program forward before the framework shows itself. Main thread.
class Updates {
public:
    // The framework's updater, as the program drives it.
    class Controller {
    public:
        virtual ~Controller() = default;
        // A check the user asked for.
        virtual void checkForUpdates() = 0;
    };

    // Brings the program to the front, ahead of other applications. The board panel does not
    // activate the program, so nothing the framework shows would otherwise come up in front.
    class Activation {
    public:
        virtual ~Activation() = default;
        virtual void activate() = 0;
    };

    // What the framework knows of the update it is about to show.
    struct UpdateState {
        bool userInitiated = false;
    };

    using ControllerFactory = std::function<std::unique_ptr<Controller>(Updates&)>;

    // The host a build carries in place of a feed address when no feed has been set up.
    static inline const QString placeholderHost = QStringLiteral("updates.example.invalid");
    // The test channel.
    static inline const QString betaChannel = QStringLiteral("beta");
    static const Setting<bool> betaUpdates;

    // `feed` is the build's update-feed value (invalid when the build has none). The settings
    // and the activation must outlive this object.
    Updates(QVariant feed, const Settings& settings, Activation& activation,
            ControllerFactory makeController = {});
    ~Updates();
    Updates(const Updates&) = delete;
    Updates& operator=(const Updates&) = delete;

    // A feed counts only when it is a string that does not name the placeholder host.
    static bool isConfigured(const QVariant& feed);
    bool isConfigured() const { return isConfigured(m_feed); }

    // The channels besides the default one that updates may come from: the test channel when
    // the user asked for test releases. Read afresh on every call.
    static QSet<QString> allowedChannels(const Settings& settings);
    QSet<QString> allowedChannels() const { return allowedChannels(m_settings); }

    // Made on the first call and kept; until then no updater runs.
    Controller& controller();
    bool hasController() const { return m_controller != nullptr; }

    // Before the framework shows an update it found: in front for a check the user started;
    // a check on the framework's own schedule stays in the background.
    void willShowUpdate(const UpdateState& state);
    // Before the framework shows a modal alert: always in front.
    void willShowModalAlert();

    // The build's update-feed value: none, since no feed is published for this build.
    static QVariant buildFeed();


private:
    QVariant m_feed;
    const Settings& m_settings;
    Activation& m_activation;
    ControllerFactory m_makeController;
    std::unique_ptr<Controller> m_controller;
};

} // namespace purrlot
