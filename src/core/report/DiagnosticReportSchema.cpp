// The shape of a parsed cache file: its cached queries, the schema of the data stored for the
// queries about sessions, and its commonest key sets. Keys pass Scrub::key; values show only
// their kind.
#include "core/report/DiagnosticReport.h"
#include "core/report/Scrub.h"

#include <QHash>
#include <algorithm>
#include <map>

namespace purrlot::DiagnosticReport {

namespace {

const V8Value* member(const V8Value::Object& object, QStringView key)
{
    for (const V8Value::Member& m : object) {
        if (m.key == key)
            return &m.value;
    }
    return nullptr;
}

// The query name of a query record: an object whose "queryKey" is an array beginning with a
// string.
std::optional<QString> queryName(const V8Value::Object& object)
{
    const V8Value* queryKey = member(object, u"queryKey");
    const V8Value::Array* elements = queryKey ? queryKey->elements() : nullptr;
    if (!elements || elements->empty())
        return std::nullopt;
    const std::optional<QString> first = elements->front().text();
    if (!first)
        return std::nullopt;
    return Scrub::key(*first);
}

// Counted texts, most frequent first; equal counts in order of first appearance.
std::vector<Counted> byCount(const std::vector<QString>& seen)
{
    std::vector<Counted> counted;
    QHash<QString, std::size_t> at;
    for (const QString& text : seen) {
        const auto found = at.constFind(text);
        if (found == at.constEnd()) {
            at.insert(text, counted.size());
            counted.push_back({text, 1});
        } else {
            ++counted[*found].count;
        }
    }
    std::stable_sort(counted.begin(), counted.end(),
                     [](const Counted& a, const Counted& b) { return a.count > b.count; });
    return counted;
}

constexpr int maxDepth = 4;
constexpr std::size_t maxPaths = 400;
constexpr int sampledElements = 3;
constexpr int printedPaths = 60;
constexpr int shapeKeys = 10;
constexpr int printedShapes = 8;

} // namespace

std::vector<Counted> queryNames(const Objects& objects)
{
    std::vector<QString> names;
    for (const V8Value::Object* object : objects) {
        if (const std::optional<QString> name = queryName(*object))
            names.push_back(*name);
    }
    return byCount(names);
}

std::vector<std::pair<QString, QStringList>> querySchemas(const Objects& objects)
{
    std::map<QString, std::set<QString>> schemas;
    for (const V8Value::Object* object : objects) {
        const std::optional<QString> name = queryName(*object);
        if (!name)
            continue;
        const V8Value* state = member(*object, u"state");
        const V8Value::Object* stateObject = state ? state->fields() : nullptr;
        const V8Value* data = stateObject ? member(*stateObject, u"data") : nullptr;
        if (!data)
            continue;
        collectPaths(*data, QStringLiteral("data"), 0, schemas[*name]);
    }
    std::vector<std::pair<QString, QStringList>> result;
    for (const auto& [name, paths] : schemas)
        result.emplace_back(name, QStringList(paths.begin(), paths.end()));
    return result;
}

void collectPaths(const V8Value& value, const QString& prefix, int depth, std::set<QString>& paths)
{
    if (depth > maxDepth || paths.size() >= maxPaths)
        return;
    if (const V8Value::Array* elements = value.elements()) {
        if (elements->empty())
            paths.insert(prefix + QStringLiteral("[]: empty"));
        for (std::size_t i = 0; i < elements->size() && i < std::size_t(sampledElements); ++i)
            collectPaths((*elements)[i], prefix + QStringLiteral("[]"), depth + 1, paths);
        return;
    }
    if (const V8Value::Object* fields = value.fields()) {
        if (fields->empty())
            paths.insert(prefix + QStringLiteral(": {}"));
        for (const V8Value::Member& m : *fields)
            collectPaths(m.value, prefix + u'.' + Scrub::key(m.key), depth + 1, paths);
        return;
    }
    paths.insert(prefix + QStringLiteral(": ") + Scrub::type(value));
}

bool isAboutSessions(const QString& name)
{
    const QString lower = name.toLower();
    bool about = false;
    for (QStringView word :
         {u"conversation", u"session", u"transcript", u"chat", u"cowork", u"task"}) {
        about = about || lower.contains(word);
    }
    return about && !name.contains(u"sysprompt") && !name.contains(u"plugin");
}

std::vector<Counted> shapeHistogram(const Objects& objects)
{
    std::vector<QString> shapes;
    for (const V8Value::Object* object : objects) {
        if (object->empty())
            continue;
        QStringList keys;
        for (const V8Value::Member& m : *object)
            keys << Scrub::key(m.key);
        keys.sort(Qt::CaseSensitive);
        shapes.push_back(keys.mid(0, shapeKeys).join(u' '));
    }
    return byCount(shapes);
}

void schemaBlocks(const Objects& objects, Writer& writer)
{
    const std::vector<Counted> names = queryNames(objects);
    if (!names.empty()) {
        QStringList items;
        for (const Counted& name : names)
            items << name.text + u'×' + QString::number(name.count);
        writer.lines << QStringLiteral("    queries: ") + items.join(u' ');
    }
    for (const auto& [name, paths] : querySchemas(objects)) {
        if (paths.isEmpty() || !isAboutSessions(name))
            continue;
        writer.lines << QStringLiteral("    ") + name + QStringLiteral(" schema:");
        for (const QString& path : paths.mid(0, printedPaths))
            writer.lines << QStringLiteral("      ") + path;
    }
    const std::vector<Counted> shapes = shapeHistogram(objects);
    if (!shapes.empty()) {
        writer.lines << QStringLiteral("    commonest shapes:");
        for (std::size_t i = 0; i < shapes.size() && i < std::size_t(printedShapes); ++i)
            writer.lines << QStringLiteral("      ") + QString::number(shapes[i].count) +
                                QStringLiteral("×  ") + shapes[i].text;
    }
}

} // namespace purrlot::DiagnosticReport
