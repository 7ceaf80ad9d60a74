/*
 * Turns the files of the session registry folder into records and derives a few answers from their
 * members. Loading runs in stages: a file name must carry a process id, the file must open and
 * stay within the size limit, and its bytes must decode. Bytes that fail to decode leave the
 * process id from the name behind, so a caller can tell a half-written file from an absent one. No
 * state is kept between calls, and the methods that interpret a record use only its own members
 * and their arguments.
 */
#include "core/claudecode/ClaudeCodeRecord.h"

#include "core/base/DisplayText.h"
#include "core/base/ForeignFile.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <cmath>
#include <limits>

namespace purrlot {

namespace {

using Fields = QJsonObject;

// A present optional string member; fails on any type other than string or null.
bool optionalString(const Fields& object, const char* key, std::optional<QString>& out)
{
    // An absent key reads as undefined, so absent and null both succeed and leave the output as it
    // was, which is empty in a fresh record.
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isString())
        return false;
    out = value.toString();
    return true;
}

bool optionalNumber(const Fields& object, const char* key, std::optional<double>& out)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isDouble() || !std::isfinite(value.toDouble()))
        return false;
    out = value.toDouble();
    return true;
}

} // namespace

SessionHost ClaudeCodeRecord::sessionHost() const
{
    // A record without an entrypoint counts as a terminal session, while one with an unrecognised
    // entrypoint ends up as other.
    if (!entrypoint)
        return SessionHost::terminal;
    const QString& e = *entrypoint;
    if (e == u"claude-vscode")
        return SessionHost::vsCode;
    if (e == u"claude-desktop")
        return SessionHost::desktop;
    if (e == u"cli")
        return SessionHost::terminal;
    if (e == u"t3-code")
        return SessionHost::t3Code;
    // This is a prefix match, so longer names that begin this way count as terminal too.
    if (e.startsWith(u"claude-code"))
        return SessionHost::terminal;
    return SessionHost::other;
}

OptionalDate ClaudeCodeRecord::statusUpdate(OptionalDate lastActivityAt) const
{
    if (!statusUpdatedAt)
        return std::nullopt;
    const Date updated = Date::fromUnixMillis(*statusUpdatedAt);
    // A missing status is treated as idle.
    const bool idle = !status || *status == u"idle";
    // The last activity replaces the reported time only when all four conditions hold. A busy
    // status, a gap of 10.0 or more, an unknown activity or one at or after the start keeps the
    // reported time. An update stamped before the start gives a negative gap and passes the second
    // test.
    if (idle && updated - started() < 10.0 && lastActivityAt && *lastActivityAt < started())
        return lastActivityAt;
    return updated;
}

Result<ClaudeCodeRecord, QString> ClaudeCodeRecord::decode(const QByteArray& bytes)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return fail(QStringLiteral("not JSON: ") + error.errorString());
    if (!document.isObject())
        return fail(QStringLiteral("not a JSON object"));
    const QJsonObject object = document.object();

    ClaudeCodeRecord record;
    const QJsonValue pid = object.value(QLatin1String("pid"));
    // This conversion yields 0 for a value that is not a number, so the type test below must
    // reject it. The truncation test turns away 12.5 but lets 12.0 through, and the range test
    // must precede the cast, which is undefined for values that do not fit.
    const double pidNumber = pid.toDouble();
    if (!pid.isDouble() || pidNumber != std::trunc(pidNumber) ||
        pidNumber < double(std::numeric_limits<std::int32_t>::min()) ||
        pidNumber > double(std::numeric_limits<std::int32_t>::max()))
        return fail(QStringLiteral("pid is not a 32-bit integer"));
    record.pid = std::int32_t(pidNumber);

    const QJsonValue sessionId = object.value(QLatin1String("sessionId"));
    if (!sessionId.isString())
        return fail(QStringLiteral("sessionId is not a string"));
    record.sessionId = sessionId.toString();

    const QJsonValue startedAt = object.value(QLatin1String("startedAt"));
    if (!startedAt.isDouble() || !std::isfinite(startedAt.toDouble()))
        return fail(QStringLiteral("startedAt is not a number"));
    record.startedAt = startedAt.toDouble();

    // The first member of a wrong type ends the chain, and the partly filled record is dropped
    // with the failure.
    if (!optionalString(object, "cwd", record.cwd) ||
        !optionalString(object, "name", record.name) ||
        !optionalString(object, "nameSource", record.nameSource) ||
        !optionalString(object, "entrypoint", record.entrypoint) ||
        !optionalString(object, "hostSessionId", record.hostSessionId) ||
        !optionalString(object, "bridgeSessionId", record.bridgeSessionId) ||
        !optionalString(object, "kind", record.kind) ||
        !optionalString(object, "status", record.status) ||
        !optionalString(object, "waitingFor", record.waitingFor) ||
        !optionalNumber(object, "statusUpdatedAt", record.statusUpdatedAt))
        return fail(QStringLiteral("a member has the wrong type"));
    // Only these two texts are cleaned. The other strings stay exactly as read, because the
    // entrypoint and status are compared literally and the session id and folder go into the
    // transcript's path.
    for (std::optional<QString>* shown : {&record.name, &record.waitingFor}) {
        if (*shown)
            **shown = DisplayText::clean(**shown);
    }
    return record;
}

bool ClaudeCodeRecord::isRegistryFileName(QStringView name)
{
    if (!name.endsWith(u".json"))
        return false;
    const QStringView stem = name.chopped(5);
    qsizetype i = 0;
    if (!stem.isEmpty() && (stem[0] == u'+' || stem[0] == u'-'))
        ++i;
    // Rejects ".json", "+.json" and "-.json", which have no digits, and ensures that the stem has
    // a first character to look at below.
    if (i == stem.size())
        return false;
    const bool negative = stem[0] == u'-';
    std::int64_t value = 0;
    for (; i < stem.size(); ++i) {
        const char16_t c = stem[i].unicode();
        if (c < u'0' || c > u'9')
            return false;
        // The value is at most 2147483648 before each step, so multiplying by ten always fits in
        // 64 bits.
        value = value * 10 + (c - u'0');
        if (value > std::int64_t(std::numeric_limits<std::int32_t>::max()) + 1)
            return false; // stops long digit runs before they overflow
    }
    // The loop lets 2147483648 through because it is valid with a minus sign: "-2147483648.json"
    // is accepted here and "2147483648.json" is not.
    return negative || value <= std::numeric_limits<std::int32_t>::max();
}

std::optional<std::int32_t> ClaudeCodeRecord::pidOfFileName(QStringView name)
{
    if (!isRegistryFileName(name))
        return std::nullopt;
    bool ok = false;
    // The stem is read in base 10, so leading zeros do not change the number: "0012.json" gives
    // 12.
    const int pid = name.chopped(5).toInt(&ok);
    return ok ? std::optional<std::int32_t>(pid) : std::nullopt;
}

QString ClaudeCodeRecord::registryFolder(const QString& home)
{
    return home + QStringLiteral("/.claude/sessions");
}

ClaudeCodeRecord::Loaded ClaudeCodeRecord::loadRecordsNoting(const QString& home)
{
    Loaded loaded;
    const QDir folder(registryFolder(home));
    if (!folder.exists())
        return loaded;
    // Names only, in the order the file system gives them; the hidden filter keeps names
    // like ".json" in the list so the name rule, not the listing, rejects them.
    const QStringList names = folder.entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QString& name : names) {
        const std::optional<std::int32_t> pid = pidOfFileName(name);
        if (!pid)
            continue;
        ForeignFile file(folder.filePath(name));
        // Files that cannot be opened or are too large are skipped without being noted as torn.
        if (!file.isOpen() || file.size() > maxFileSize)
            continue;
        // Asking for one byte more than the limit reveals a file that grew after the size test;
        // one of exactly the limit is still accepted.
        const std::optional<QByteArray> bytes = file.readAt(0, maxFileSize + 1);
        if (!bytes || std::uint64_t(bytes->size()) > maxFileSize)
            continue;
        Result<ClaudeCodeRecord, QString> record = decode(*bytes);
        if (record)
            loaded.records.push_back(std::move(record).value());
        else
            loaded.tornPids.push_back(*pid);
    }
    return loaded;
}

} // namespace purrlot
