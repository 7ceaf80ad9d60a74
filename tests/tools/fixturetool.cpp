// Writes the binary fixtures of the Claude app readers with the reference libraries, for
// tests/fixtures/claudeapp/make-fixtures.mjs:
//   fixturetool snappy IN OUT [PREFIX_HEX]   OUT = PREFIX + the raw Snappy block of IN
//   fixturetool leveldb DIR OP...            a LevelDB database, with operations in order:
//       put KEY FILE      put the bytes of FILE under KEY (KEY may use \xHH escapes)
//       del KEY           delete KEY
//       compact           move everything written so far into table files
#include <fstream>
#include <iostream>
#include <iterator>
#include <leveldb/db.h>
#include <leveldb/options.h>
#include <leveldb/write_batch.h>
#include <memory>
#include <snappy.h>
#include <string>

namespace {

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string unescape(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x') {
            out += char(std::stoi(text.substr(i + 2, 2), nullptr, 16));
            i += 3;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string fromHex(const std::string& hex)
{
    std::string out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        out += char(std::stoi(hex.substr(i, 2), nullptr, 16));
    }
    return out;
}

int fail(const std::string& message)
{
    std::cerr << "fixturetool: " << message << "\n";
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        return fail("usage: fixturetool snappy IN OUT [PREFIX_HEX] | leveldb DIR OP...");
    }
    const std::string command = argv[1];
    if (command == "snappy" && argc >= 4) {
        const std::string plain = readFile(argv[2]);
        std::string packed;
        snappy::Compress(plain.data(), plain.size(), &packed);
        std::ofstream out(argv[3], std::ios::binary);
        if (argc >= 5) {
            out << fromHex(argv[4]);
        }
        out << packed;
        return out ? 0 : fail("cannot write " + std::string(argv[3]));
    }
    if (command == "leveldb") {
        leveldb::Options options;
        options.create_if_missing = true;
        options.block_size = 512; // several blocks even for small fixtures
        leveldb::DB* raw = nullptr;
        leveldb::Status status = leveldb::DB::Open(options, argv[2], &raw);
        if (!status.ok()) {
            return fail(status.ToString());
        }
        std::unique_ptr<leveldb::DB> db(raw);
        for (int i = 3; i < argc; ++i) {
            const std::string op = argv[i];
            if (op == "put" && i + 2 < argc) {
                status = db->Put({}, unescape(argv[i + 1]), readFile(argv[i + 2]));
                i += 2;
            } else if (op == "del" && i + 1 < argc) {
                status = db->Delete({}, unescape(argv[i + 1]));
                i += 1;
            } else if (op == "compact") {
                db->CompactRange(nullptr, nullptr);
            } else {
                return fail("unknown operation " + op);
            }
            if (!status.ok()) {
                return fail(status.ToString());
            }
        }
        return 0;
    }
    return fail("unknown command " + command);
}
