#pragma once

#include "core/base/Date.h"
#include "core/session/Session.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>
#include <vector>

namespace purrlot {

// One notification about a cloud Cowork task, as the Claude app keeps them in its Local
// Storage: JSON objects found in a file's bytes without parsing the LevelDB around them.
struct CoworkEvent {
    QString sessionID;
    SessionStatus status = SessionStatus::idle;
    Date at;
    QString rawStatus;

    bool operator==(const CoworkEvent&) const = default;

    // What opens a record, with no space anywhere; the event name must be its first member.
    static constexpr QByteArrayView marker =
        R"({"eventName":"claudeai.cowork.cloud_task_notification")";
    // The closing brace lies at most this many characters after the opening one.
    static constexpr qsizetype maxObjectOffset = 8192;

    // The events in `data`, in the order they stand. Local Storage keeps a value as Latin-1
    // when it can and as UTF-16LE otherwise; records of both forms are found.
    static std::vector<CoworkEvent> scan(QByteArrayView data);
    // The events of one Local Storage file: a log's values as stored (no guessing at
    // compression, which a short UTF-16 value can pass for), a table's data blocks as their
    // own types say, any other file's bytes as they are.
    static std::vector<CoworkEvent> scanFile(const QString& fileName, const QByteArray& bytes);
    // The board status of a raw task status; nothing for a word not known here.
    static std::optional<SessionStatus> statusFor(const QString& rawStatus);
};

} // namespace purrlot
