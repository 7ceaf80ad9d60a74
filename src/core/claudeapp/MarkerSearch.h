#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <vector>

namespace purrlot {

// Which of several markers some bytes hold, found in one pass over the bytes for all of them
// rather than one pass each: the bytes of a file read are large (a conversation's value runs to
// megabytes), and looking through them once per marker cost more than unpacking them. The pass
// ends as soon as every marker is found.
class MarkerSearch {
public:
    explicit MarkerSearch(const QList<QByteArray>& markers);

    // Looks through `bytes` for the markers not found yet; the ones they hold count as found
    // from then on. Called once for each of the values a file keeps, a marker counts when any
    // of them holds it whole.
    void lookThrough(QByteArrayView bytes);

    // Whether the `i`-th marker (in the order given) was found; an empty marker always is.
    bool found(qsizetype i) const { return m_found[std::size_t(m_needleOf[std::size_t(i)])]; }
    bool allFound() const { return m_left == 0; }

private:
    std::vector<QByteArray> m_needles; // the markers, each once
    std::vector<qsizetype> m_needleOf; // for each marker given, its needle
    std::vector<char> m_found;         // for each needle
    std::size_t m_left = 0;            // needles not found yet
};

} // namespace purrlot
