#pragma once

#include <QString>
#include <functional>
#include <memory>

class QObject;

// The notice a background reader posts when a fresh read changed its result, so that the
// model reads again at once.
namespace purrlot::ProviderNews {

inline const QString name = QStringLiteral("PurrlotProviderNews");

// Posts the notice; any thread.
void post();

// Calls `onNews` on the thread of `context` (queued) for every notice, until the returned
// handle is destroyed or `context` is.
class Subscription {
public:
    virtual ~Subscription() = default;
};
std::unique_ptr<Subscription> subscribe(QObject* context, std::function<void()> onNews);

} // namespace purrlot::ProviderNews
