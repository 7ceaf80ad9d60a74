// One search as the panel runs it on every keystroke: filters, matching, ordering, the cap and
// the day groups, over N generated entries in mixed scripts with emoji and decomposed accents.
// Each shape reports the median and the 95th percentile of single runs, in milliseconds, and
// the page faults a run takes once the first runs have settled (getrusage: a steady search
// reuses its memory instead of handing it back and faulting it in again). Shared runs the same
// over a list of shared entries; Published over the list as the session index publishes it,
// each entry shared and what a search reads of each laid out side by side.
#include "BenchMain.h"
#include "core/search/SearchResults.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <map>
#include <random>
#include <sys/resource.h>

using namespace purrlot;

namespace {

const Date now = Date::fromUnix(1'800'000'000);

// Words in several scripts; "e\u0301" is an e followed by a combining acute accent.
const QStringList words = {
    QStringLiteral("parser"),     QStringLiteral("refactor"),
    QStringLiteral("fix"),        QStringLiteral("the"),
    QStringLiteral("build"),      QStringLiteral("release"),
    QStringLiteral("cafe\u0301"), QStringLiteral("re\u0301sume\u0301"),
    QStringLiteral("Straße"),     QStringLiteral("naïve"),
    QStringLiteral("ＦＵＬＬ"),   QStringLiteral("сервер"),
    QStringLiteral("ошибка"),     QStringLiteral("λόγος"),
    QStringLiteral("東京"),       QStringLiteral("データ"),
    QStringLiteral("ｶﾀｶﾅ"),       QStringLiteral("مرحبا"),
    QStringLiteral("١٢٣"),        QStringLiteral("😀"),
    QStringLiteral("🚀deploy"),    QStringLiteral("package.json"),
    QStringLiteral("foo_bar"),    QStringLiteral("--verbose"),
    QStringLiteral("tests"),      QStringLiteral("update"),
    QStringLiteral("index"),      QStringLiteral("query"),
    QStringLiteral("window"),     QStringLiteral("panel"),
    QStringLiteral("session"),    QStringLiteral("agent"),
};

QString sentence(std::mt19937& random, int count)
{
    std::uniform_int_distribution<qsizetype> pick(0, words.size() - 1);
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << words[pick(random)];
    return out.join(u' ');
}

std::vector<SearchEntry> makeEntries(int count)
{
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> shortLength(2, 6);
    std::uniform_int_distribution<int> promptLength(8, 40);
    std::uniform_real_distribution<double> age(0, 90 * 86400.0);
    std::vector<SearchEntry> entries;
    entries.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const SearchSource source = SearchSources::allCases[static_cast<std::size_t>(i) % 9];
        Session session;
        session.providerID = SearchSources::providerID(source);
        session.id = QStringLiteral("%1-%2").arg(i).arg(words[i % words.size()]);
        SearchEntry::Given init{.source = source, .session = session};
        if (i % 7 == 0)
            init.ownName = sentence(random, shortLength(random));
        if (i % 3 != 0)
            init.realTitle = sentence(random, shortLength(random));
        init.folder = QStringLiteral("/home/dev/src/") + words[(i * 7) % words.size()] +
                      QStringLiteral("-%1").arg(i % 50);
        init.branch = QStringLiteral("feature/") + words[(i * 11) % words.size()];
        init.firstPrompt = sentence(random, promptLength(random));
        if (i % 2 == 0)
            init.lastPrompt = sentence(random, promptLength(random));
        init.lastActive = now - age(random);
        init.isHidden = i % 50 == 0;
        entries.push_back(SearchEntry::make(std::move(init)));
    }
    return entries;
}

const std::vector<SearchEntry>& entries(int count)
{
    static std::map<int, std::vector<SearchEntry>> made;
    auto it = made.find(count);
    if (it == made.end())
        it = made.emplace(count, makeEntries(count)).first;
    return it->second;
}

// The same entries as the index publishes them: each shared, made one after another.
const SearchEntries& sharedEntries(int count)
{
    static std::map<int, SearchEntries> made;
    auto it = made.find(count);
    if (it == made.end())
        it = made.emplace(count, SearchEntries(entries(count))).first;
    return it->second;
}

// The same entries as the index publishes them: shared, and laid out for searching.
const SearchEntries& publishedEntries(int count)
{
    static std::map<int, SearchEntries> made;
    auto it = made.find(count);
    if (it == made.end()) {
        const SearchEntries& shared = sharedEntries(count);
        it = made.emplace(count, SearchEntries(std::vector<SearchEntries::Shared>(
                                                   shared.shared().begin(), shared.shared().end()),
                                               SearchEntries::LaidOut::yes))
                 .first;
    }
    return it->second;
}

const QStringList shapes = {
    QString(),                  // empty: every entry, ordered and capped
    QStringLiteral("r"),        // one letter
    QStringLiteral("par"),      // three letters
    QStringLiteral("fix CAFÉ"), // two terms
    QStringLiteral("zqxwv"),    // nothing matches
    QStringLiteral("fix auth"), // two terms, the second starting no word
};

template <typename List> void search(benchmark::State& state, const List& all)
{
    const QString text = shapes[static_cast<qsizetype>(state.range(1))];
    const QTimeZone zone("Europe/Berlin");
    std::vector<double> times;
    qsizetype total = 0;
    constexpr int settling = 10;
    const auto faults = [] {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return usage.ru_minflt + usage.ru_majflt;
    };
    long faultsAtStart = 0;
    for (auto _ : state) {
        if (times.size() == settling)
            faultsAtStart = faults();
        const auto start = std::chrono::steady_clock::now();
        // The query is made per keystroke too.
        const SearchQuery query(text, SearchSourceFilter::all, SearchTimeRange::any, false);
        const SearchResults results = SearchResults::run(query, all, now, zone);
        const auto end = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(results.rows.data());
        total = results.total;
        times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    const double steadyRuns = double(times.size() - std::min<std::size_t>(times.size(), settling));
    state.counters["faults_per_run"] =
        steadyRuns > 0 ? double(faults() - faultsAtStart) / steadyRuns : 0;
    std::sort(times.begin(), times.end());
    auto at = [&times](double q) {
        return times[std::min(times.size() - 1, static_cast<std::size_t>(q * times.size()))];
    };
    state.counters["median_ms"] = at(0.5);
    state.counters["p95_ms"] = at(0.95);
    state.counters["matched"] = static_cast<double>(total);
    state.SetLabel(text.isEmpty() ? std::string("empty") : text.toStdString());
}

void BM_Search(benchmark::State& state)
{
    search(state, entries(static_cast<int>(state.range(0))));
}

void BM_SearchShared(benchmark::State& state)
{
    search(state, sharedEntries(static_cast<int>(state.range(0))));
}

void BM_SearchPublished(benchmark::State& state)
{
    search(state, publishedEntries(static_cast<int>(state.range(0))));
}

void shapesAndSizes(benchmark::internal::Benchmark* b)
{
    for (int size : {2000, 10000, 100000}) {
        for (int shape = 0; shape < static_cast<int>(shapes.size()); ++shape)
            b->Args({size, shape});
    }
}

} // namespace

BENCHMARK(BM_Search)->Apply(shapesAndSizes)->Iterations(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchShared)->Apply(shapesAndSizes)->Iterations(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchPublished)
    ->Apply(shapesAndSizes)
    ->Iterations(200)
    ->Unit(benchmark::kMillisecond);
PURRLOT_BENCH_MAIN()
