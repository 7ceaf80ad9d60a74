#pragma once

// Files the Claude Code benches generate: written once per run into a temporary home.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <stdexcept>

namespace purrlot::bench {

inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(path.section(u'/', 0, -2));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write a bench file");
}

// A plain transcript: mostly short, one in ten long, an AI title on every third, and a custom
// title on every `customTitleEvery`-th when that is given.
inline QByteArray transcriptBytes(int index, int customTitleEvery = 0)
{
    const QByteArray cwd = "/home/dev/project-" + QByteArray::number(index % 40);
    const QByteArray ts = "2025-10-09T08:" + QByteArray::number(10 + index % 50) + ":00.000Z";
    const QByteArray common = "\"cwd\":\"" + cwd +
                              "\",\"gitBranch\":\"main\",\"entrypoint\":\"cli\"," +
                              "\"sessionId\":\"s\",\"timestamp\":\"" + ts + "\"";
    QByteArray out;
    out += "{\"type\":\"user\"," + common +
           ",\"message\":{\"role\":\"user\",\"content\":\"Please look at issue " +
           QByteArray::number(index) + " and fix the failing test\"}}\n";
    const int turns = index % 10 == 0 ? 120 : 10;
    const QByteArray body(600, 'x');
    for (int t = 0; t < turns; ++t) {
        out += "{\"type\":\"assistant\"," + common +
               ",\"message\":{\"role\":\"assistant\",\"content\":[{\"type\":\"text\",\"text\":\"" +
               body + "\"}]}}\n";
        out += "{\"type\":\"user\"," + common +
               ",\"message\":{\"role\":\"user\",\"content\":[{\"type\":\"tool_result\",\"content\":"
               "\"" +
               body + "\"}]}}\n";
    }
    if (index % 3 == 0)
        out += "{\"type\":\"ai-title\",\"aiTitle\":\"Fixing issue " + QByteArray::number(index) +
               "\"}\n";
    if (customTitleEvery > 0 && index % customTitleEvery == 0)
        out += "{\"type\":\"custom-title\",\"customTitle\":\"Issue " + QByteArray::number(index) +
               "\"}\n";
    out += "{\"type\":\"last-prompt\",\"lastPrompt\":\"and run the tests\"}\n";
    return out;
}

// A short transcript of about 0.9 KB, as a long history mostly has them: a prompt, a reply,
// an AI title on every third and the last prompt.
inline QByteArray shortTranscript(int index)
{
    const QByteArray number = QByteArray::number(index);
    const QByteArray ts = "2025-10-09T08:" + QByteArray::number(10 + index % 50) + ":00.000Z";
    const QByteArray common = "\"cwd\":\"/home/dev/project-" + QByteArray::number(index % 40) +
                              "\",\"gitBranch\":\"main\",\"entrypoint\":\"cli\",\"timestamp\":\"" +
                              ts + "\"";
    QByteArray out = "{\"type\":\"user\"," + common +
                     ",\"message\":{\"role\":\"user\",\"content\":\"Please look at issue " +
                     number +
                     " and fix the failing test in the parser; the build log says the "
                     "tokenizer stops at the second quote\"}}\n";
    out += "{\"type\":\"assistant\"," + common +
           ",\"message\":{\"role\":\"assistant\",\"content\":[{\"type\":\"text\",\"text\":"
           "\"Looking at the parser now.\"}]}}\n";
    if (index % 3 == 0)
        out += "{\"type\":\"ai-title\",\"aiTitle\":\"Fixing issue " + number + "\"}\n";
    out += "{\"type\":\"last-prompt\",\"lastPrompt\":\"and run the tests for issue " + number +
           "\"}\n";
    return out;
}

} // namespace purrlot::bench
