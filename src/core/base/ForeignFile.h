#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <atomic>
#include <cstdint>
#include <optional>

namespace purrlot {

// Read-only access to a file another tool owns. It is opened without blocking (a FIFO or a
// device named like the file is refused, not waited on), never locked or written, and every
// read is bounded by its caller. Bytes read are added to an optional counter, so callers can
// tell how much a scan cost.
class ForeignFile {
public:
    struct Stamp {
        std::uint64_t size = 0;
        double modified = 0; // seconds since 1970, with the file system's fraction

        bool operator==(const Stamp&) const = default;

        // "path|size|seconds": the text readers memoise a file's version by and the debug
        // log shows.
        QString text(const QString& path) const;
    };

    // Size and modification time of a regular file (links followed); nothing for anything
    // else or when the file system does not answer.
    static std::optional<Stamp> stamp(const QString& path);

    // A folder held open, so that the files in it are opened relative to it instead of
    // walking the whole path from the root again for each one.
    class Folder {
    public:
        explicit Folder(const QString& path);
        ~Folder();
        Folder(const Folder&) = delete;
        Folder& operator=(const Folder&) = delete;

        bool isOpen() const { return m_fd >= 0; }
        const QString& path() const { return m_path; }

    private:
        friend class ForeignFile;
        int m_fd = -1;
        QString m_path;
    };

    // Opens the file when it is a regular file; isOpen() says whether that worked.
    explicit ForeignFile(const QString& path, std::atomic<std::uint64_t>* counter = nullptr);
    // The same for the file at `relative` inside the held folder; links are followed as the
    // path would be.
    ForeignFile(const Folder& folder, QStringView relative,
                std::atomic<std::uint64_t>* counter = nullptr);

    // What a caller that has just listed the file expects of it: `size` bytes, of which it
    // wants those from `from` on in `into`, which has room for `room` bytes, at least as many.
    struct Expected {
        std::uint64_t size = 0;
        std::uint64_t from = 0;
        char* into = nullptr;
        std::uint64_t room = 0;
    };
    // The same, reading the expected bytes as the file is opened. A file that ends exactly
    // where it was expected to is taken as the regular file of that size it was listed as,
    // which spares the look at its type and size that opening otherwise makes: a FIFO, a
    // socket or a folder cannot be read at an offset, so none of them gets that far. Any
    // other file is looked at as the constructor above does.
    ForeignFile(const Folder& folder, QStringView relative, const Expected& expected,
                std::atomic<std::uint64_t>* counter = nullptr);
    ~ForeignFile();
    ForeignFile(const ForeignFile&) = delete;
    ForeignFile& operator=(const ForeignFile&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    // The size when the file was opened.
    std::uint64_t size() const { return m_size; }
    // Whether the expected bytes were read as the file was opened: then `into` holds them.
    bool readExpected() const { return m_readExpected; }

    // Up to `maxBytes` bytes from `offset`: fewer at the end of the file, empty past it,
    // nothing when the read fails.
    std::optional<QByteArray> readAt(std::uint64_t offset, std::uint64_t maxBytes);
    // Reads up to `maxBytes` bytes from `offset` into `buffer`, which holds that many; how
    // many arrived (fewer only at the end of the file), nothing when the read fails.
    std::optional<std::uint64_t> readInto(std::uint64_t offset, char* buffer,
                                          std::uint64_t maxBytes);

private:
    static int openIn(const Folder& folder, QStringView relative);
    void adopt(int fd);

    int m_fd = -1;
    std::uint64_t m_size = 0;
    bool m_readExpected = false;
    std::atomic<std::uint64_t>* m_counter = nullptr;
};

} // namespace purrlot
