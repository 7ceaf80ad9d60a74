#pragma once

#include "app/search/GlobalHotKey.h"
#include "app/shell/SettingsWatch.h"
#include "core/base/Settings.h"
#include "core/system/HotKeyGrab.h"
#include "support/TempHome.h"

#include <QComboBox>
#include <QStringList>
#include <memory>

namespace purrlot::test {

// The display server's side of the search key: refuses it with `status` when that is not 0.
struct FakeGrab final : HotKeyGrab {
    int status = 0;
    int grabs = 0;
    int releases = 0;
    int grab(std::function<void()>) override
    {
        ++grabs;
        return status;
    }
    void release() override { ++releases; }
};

// Settings in a temporary home, the watch the pages listen to, and a search key whose grab
// the test controls.
struct SettingsPagesHarness {
    TempHome home;
    Settings settings{home.paths().settingsFile()};
    SettingsWatch watch{settings};
    FakeGrab* grab = new FakeGrab;
    GlobalHotKey hotKey{std::unique_ptr<HotKeyGrab>(grab)};

    // What another writer does: store a value in the file, which is then read again and
    // told to everyone.
    void storeElsewhere(const QString& key, const QVariant& value)
    {
        Settings elsewhere(settings.fileName());
        elsewhere.setValue(key, value);
        elsewhere.sync();
        settings.reload();
    }

    static QStringList items(const QComboBox* picker)
    {
        QStringList texts;
        for (int i = 0; i < picker->count(); ++i)
            texts << (picker->itemText(i).isEmpty() ? QStringLiteral("-") : picker->itemText(i));
        return texts;
    }
};

} // namespace purrlot::test
