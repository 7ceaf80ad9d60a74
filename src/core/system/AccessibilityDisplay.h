#pragma once

#include <functional>
#include <map>
#include <memory>

namespace purrlot {

// The desktop's accessibility settings for what is shown: whether the user asks for less
// motion and for more contrast. Every view that animates or draws edges reads them here, so
// the board, the cats and the search panel always agree. Main thread only.
class AccessibilityDisplay {
public:
    struct Options {
        bool reduceMotion = false;
        bool increaseContrast = false;
        bool operator==(const Options&) const = default;
    };

    // Keeps a listener registered while it lives.
    class Subscription {
    public:
        Subscription(AccessibilityDisplay& display, int id) : m_display(&display), m_id(id) {}
        ~Subscription()
        {
            if (m_display)
                m_display->m_listeners.erase(m_id);
        }
        Subscription(const Subscription&) = delete;
        Subscription& operator=(const Subscription&) = delete;

    private:
        AccessibilityDisplay* m_display;
        int m_id;
    };

    virtual ~AccessibilityDisplay() = default;

    virtual Options options() const = 0;
    bool shouldReduceMotion() const { return options().reduceMotion; }
    bool shouldIncreaseContrast() const { return options().increaseContrast; }

    // Calls `changed` after every change of the options, until the subscription is dropped;
    // a subscription must not outlive the display.
    [[nodiscard]] std::unique_ptr<Subscription> subscribe(std::function<void()> changed)
    {
        const int id = m_next++;
        m_listeners.emplace(id, std::move(changed));
        return std::make_unique<Subscription>(*this, id);
    }

protected:
    // For implementations: tells every listener that the options changed.
    void announceChange()
    {
        // A listener may subscribe or drop others while it runs.
        const std::map<int, std::function<void()>> listeners = m_listeners;
        for (const auto& [id, listener] : listeners)
            if (m_listeners.count(id) && listener)
                listener();
    }

private:
    std::map<int, std::function<void()>> m_listeners;
    int m_next = 1;
};

} // namespace purrlot
