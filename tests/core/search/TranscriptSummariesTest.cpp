#include "core/search/TranscriptSummaries.h"
#include "support/SessionBuilder.h"

#include <gtest/gtest.h>
#include <map>
#include <random>

using namespace purrlot;

namespace {

std::shared_ptr<const HistoricSession> summary(int id)
{
    return std::make_shared<const HistoricSession>(HistoricSession::make(
        {.session = test::session(QStringLiteral("id-%1").arg(id))}));
}

} // namespace

// Summaries come and go in any order, one at a time or many at once, as reads and rescans have
// them: each held must be found under its id, at a place that holds it, and none that is gone.
// The ids are few against the steps, so that the table's room for those taken out is reused,
// and it grows and is laid out again many times over.
TEST(TranscriptSummaries, FindsWhatItHoldsAsSummariesComeAndGo)
{
    std::mt19937 random(72);
    TranscriptSummaries held;
    std::map<int, std::shared_ptr<const HistoricSession>> expected;
    const auto check = [&](int step) {
        ASSERT_EQ(held.size(), expected.size()) << "step " << step;
        std::size_t seen = 0;
        for (const TranscriptSummaries::Transcript& item : held) {
            ++seen;
            ASSERT_TRUE(expected.contains(item.id().sliced(3).toInt())) << "step " << step;
        }
        ASSERT_EQ(seen, expected.size());
        for (int id = 0; id < 400; ++id) {
            const auto at = held.find(QStringLiteral("id-%1").arg(id));
            const auto it = expected.find(id);
            if (it == expected.end()) {
                ASSERT_EQ(at, TranscriptSummaries::none) << "step " << step << ", id " << id;
            } else {
                ASSERT_NE(at, TranscriptSummaries::none) << "step " << step << ", id " << id;
                ASSERT_EQ(held[at].summary, it->second) << "step " << step << ", id " << id;
            }
        }
    };
    for (int step = 0; step < 3000; ++step) {
        const int id = int(random() % 400);
        const int what = int(random() % 100);
        if (what < 60) {
            if (!expected.contains(id)) {
                auto made = summary(id);
                held.add({made, step});
                expected[id] = std::move(made);
            }
        } else if (what < 95) {
            if (expected.erase(id) > 0)
                held.erase(held.find(QStringLiteral("id-%1").arg(id)));
        } else if (what < 98) {
            // Those last given before some step, as a read drops what it did not list.
            const std::int64_t since = step - int(random() % 200);
            std::size_t gone = 0;
            for (auto it = expected.begin(); it != expected.end();) {
                const auto at = held.find(it->second->session.id);
                if (held[at].readBy < since) {
                    it = expected.erase(it);
                    ++gone;
                } else {
                    ++it;
                }
            }
            EXPECT_EQ(held.eraseIf([&](const TranscriptSummaries::Transcript& item) {
                          return item.readBy < since;
                      }),
                      gone);
        } else {
            held.reserve(expected.size() + std::size_t(random() % 300));
        }
        check(step);
        if (testing::Test::HasFatalFailure())
            return;
    }
    held.clear();
    expected.clear();
    check(-1);
}
