#pragma once

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <map>
#include <memory>
#include <mutex>

namespace purrlot {

// The one store of type `Store` for this file, made by `make` on first request and shared by
// every thread that asks for it. Two spellings of one path give the same store. The stores
// are deliberately never destroyed: a background job may still use one at exit.
template <typename Store>
Store& sharedPerFile(const QString& file, Store* (*make)(const QString& path))
{
    static auto* const lock = new std::mutex;
    static auto* const stores = new std::map<QString, std::unique_ptr<Store>>;

    const QString path = QDir::cleanPath(QFileInfo(file).absoluteFilePath());
    const std::lock_guard guard(*lock);
    std::unique_ptr<Store>& store = (*stores)[path];
    if (!store)
        store.reset(make(path));
    return *store;
}

} // namespace purrlot
