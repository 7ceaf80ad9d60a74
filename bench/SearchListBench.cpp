// What the search panel's result list costs when a search publishes: the 200 rows a search
// returns handed to the list, and the rows in sight painted, as the panel shows them (640 x 400
// of list). Republish hands over a list made anew (a new generation); Update hands over the
// other of two searches in the same list, as typing does; Tick is the 30-second redraw. Each
// reports the median and the 95th percentile of single runs in milliseconds, against the goal
// printed in its label.
#include "GuiBenchMain.h"
#include "app/search/SearchResultsList.h"
#include "core/base/Clock.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTimeZone>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <vector>

using namespace purrlot;

namespace {

const Date start = Date::fromUnix(1'800'000'000);

class StillClock final : public Clock {
public:
    Date time = start;
    Date now() const override { return time; }
};

// Keeps the list's 30-second redraw so that a run can call it at once.
class HeldScheduler final : public Scheduler {
public:
    std::function<void()> redraw;
    std::unique_ptr<ScheduledTask> after(double, std::function<void()>) override { return {}; }
    std::unique_ptr<ScheduledTask> every(double, std::function<void()> work) override
    {
        redraw = std::move(work);
        return {};
    }
};

const SearchSource sources[] = {SearchSource::terminal,  SearchSource::vsCode,
                                SearchSource::codeLocal, SearchSource::cowork,
                                SearchSource::chat,      SearchSource::t3Code};
const SearchMark marks[] = {SearchMark::needsYou, SearchMark::ready, SearchMark::working,
                            SearchMark::idle, SearchMark::quiet};

// 200 rows over two months, every kind of row among them, matched by `word`.
SearchResults results(const QString& word, int salt)
{
    std::vector<SearchEntry> entries;
    for (int i = 0; i < SearchResults::cap; ++i) {
        SearchEntry::Given e;
        e.session.edit().providerID = QStringLiteral("claude-code");
        e.session.edit().id = QStringLiteral("session-%1-%2").arg(i).arg(salt);
        e.ownName =
            QStringLiteral("Refactor the %1 of project %2 and write its tests").arg(word).arg(i);
        e.lastActive = start - (i * 7 + salt) * 1800.0;
        e.source = sources[i % 6];
        e.mark = marks[i % 5];
        e.isHidden = i % 9 == 0;
        e.isArchived = i % 7 == 0;
        e.folder = QStringLiteral("/home/me/work/%1-%2").arg(word).arg(i % 13);
        e.branch = QStringLiteral("feature/%1").arg(word);
        entries.push_back(SearchEntry::make(std::move(e)));
    }
    const SearchQuery query(word, SearchSourceFilter::all, SearchTimeRange::any, true);
    return SearchResults::run(query, entries, start, QTimeZone::utc());
}

struct Panel {
    StillClock clock;
    HeldScheduler scheduler;
    SearchResultsList list{
        {.pointerMoved = {}, .click = {}, .accessibilityLabel = {}}, clock, scheduler};
    QImage image{640, 400, QImage::Format_ARGB32_Premultiplied};

    Panel()
    {
        list.resize(image.size());
        list.show();
    }

    // The rows in sight, painted as the window system would after the change.
    void paint()
    {
        image.fill(Qt::white);
        list.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
};

void report(benchmark::State& state, std::vector<double>& millis, const char* goal)
{
    std::sort(millis.begin(), millis.end());
    const auto at = [&](double share) {
        return millis.empty() ? 0.0 : millis[std::size_t(share * double(millis.size() - 1))];
    };
    state.counters["median_ms"] = at(0.5);
    state.counters["p95_ms"] = at(0.95);
    state.SetLabel(goal);
}

template <typename Step>
void measure(benchmark::State& state, Panel& panel, Step step, const char* goal)
{
    std::vector<double> millis;
    for (auto _ : state) {
        const auto begun = std::chrono::steady_clock::now();
        step();
        panel.paint();
        millis.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begun)
                .count());
    }
    report(state, millis, goal);
}

void BM_Republish(benchmark::State& state)
{
    Panel panel;
    const SearchResults rows = results(QStringLiteral("parser"), 0);
    const SearchQuery query(QStringLiteral("parser"), SearchSourceFilter::all, SearchTimeRange::any,
                            true);
    int generation = 0;
    measure(
        state, panel,
        [&] { panel.list.show(rows, query, rows.rows[3].id, std::nullopt, ++generation); },
        "goal: republishing 200 rows under 16 ms");
}
BENCHMARK(BM_Republish)->Unit(benchmark::kMillisecond);

void BM_Update(benchmark::State& state)
{
    Panel panel;
    const SearchResults searches[2] = {results(QStringLiteral("parser"), 0),
                                       results(QStringLiteral("lexer"), 1)};
    const SearchQuery queries[2] = {
        SearchQuery(QStringLiteral("parser"), SearchSourceFilter::all, SearchTimeRange::any, true),
        SearchQuery(QStringLiteral("lexer"), SearchSourceFilter::all, SearchTimeRange::any, true)};
    int turn = 0;
    measure(
        state, panel,
        [&] {
            const int k = ++turn % 2;
            panel.list.show(searches[k], queries[k], searches[k].rows[0].id, std::nullopt, 1);
        },
        "goal: republishing 200 rows under 16 ms");
}
BENCHMARK(BM_Update)->Unit(benchmark::kMillisecond);

void BM_Tick(benchmark::State& state)
{
    Panel panel;
    const SearchResults rows = results(QStringLiteral("parser"), 0);
    panel.list.show(
        rows,
        SearchQuery(QStringLiteral("parser"), SearchSourceFilter::all, SearchTimeRange::any, true),
        std::nullopt, std::nullopt, 1);
    measure(
        state, panel,
        [&] {
            panel.clock.time = panel.clock.time + 30;
            panel.scheduler.redraw();
        },
        "goal: the 30 s redraw of the rows in sight under 16 ms");
}
BENCHMARK(BM_Tick)->Unit(benchmark::kMillisecond);

} // namespace

PURRLOT_GUI_BENCH_MAIN(QApplication)
