// The line functions of the system services' file interface: lines one by
// one (a copy each) and blocks of whole lines (a view into the read buffer),
// on files far longer than the buffer, with every kind of line end anywhere.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "common/temp_dir.h"
#include "kestra/cfi.h"
#include "kestra/error.h"
#include "kestra/memory.h"

namespace {

// Lines of a text as the line functions are meant to split it: CR LF, LF and
// a lone CR each end a line; the text after the last line end is a line when
// it is not empty.
std::vector<std::string> ReferenceLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n' || c == '\r') {
            lines.push_back(line);
            line.clear();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// A copy handed out ends at its first NUL byte.
std::string UpToNul(const std::string& s) { return s.substr(0, s.find('\0')); }

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

int Open(const std::string& path) {
    int handle = 0;
    EXPECT_EQ(CFI_open_file(path.c_str(), CFI_ACCESS_READ, CFI_TYPE_CSV, 2, &handle), 0);
    return handle;
}

std::vector<std::string> ByLine(const std::string& path) {
    std::vector<std::string> lines;
    const int handle = Open(path);
    char* line = nullptr;
    int status = 0;
    while ((status = CFI_read_line_(handle, &line)) == 0) {
        lines.emplace_back(line);
        SM_free(line);
    }
    EXPECT_EQ(status, KESTRA_ERR_END_OF_FILE);
    EXPECT_EQ(line, nullptr);
    CFI_close_file(handle, 0);
    return lines;
}

// The blocks joined back, checking that every block but the last ends just
// after a line end that the next block does not continue (a CR LF is never
// split).
std::string ByBlock(const std::string& path, std::size_t* blocks) {
    std::string joined;
    const int handle = Open(path);
    const char* block = nullptr;
    std::size_t size = 0;
    int status = 0;
    *blocks = 0;
    while ((status = CFI_read_lines(handle, &block, &size)) == 0) {
        EXPECT_GT(size, 0u);
        if (!joined.empty()) {
            const char last = joined.back();
            EXPECT_TRUE(last == '\n' || last == '\r') << "a block ended inside a line";
            EXPECT_FALSE(last == '\r' && block[0] == '\n') << "a CR LF was split";
        }
        joined.append(block, size);
        ++*blocks;
    }
    EXPECT_EQ(status, KESTRA_ERR_END_OF_FILE);
    CFI_close_file(handle, 0);
    return joined;
}

TEST(KestraLineReader, LinesAndBlocksOfLongFiles) {
    testsupport::TempDir dir("kestra");
    std::mt19937_64 rng(5);
    const char* const ends[] = {"\n", "\r\n", "\r"};
    struct Case {
        const char* name;
        std::size_t lines;
        std::size_t longest;  // line length drawn up to this
        bool final_end;
    } cases[] = {
        {"short lines", 200000, 30, true},
        {"short lines, no final line end", 150000, 30, false},
        {"lines longer than the buffer", 12, 700000, true},
        {"mixed lengths", 3000, 5000, false},
    };
    for (const Case& c : cases) {
        std::string text;
        for (std::size_t i = 0; i < c.lines; ++i) {
            const std::size_t n = rng() % (c.longest + 1);
            for (std::size_t k = 0; k < n; ++k) {
                const auto r = rng() % 64;
                text += r == 0 ? '\0' : static_cast<char>('a' + r % 26);
            }
            if (i + 1 < c.lines || c.final_end) text += ends[rng() % 3];
        }
        const std::string path = dir / "lines.txt";
        WriteFile(path, text);

        const std::vector<std::string> expected = ReferenceLines(text);
        const std::vector<std::string> got = ByLine(path);
        ASSERT_EQ(got.size(), expected.size()) << c.name;
        for (std::size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], UpToNul(expected[i])) << c.name << " " << i;

        std::size_t blocks = 0;
        EXPECT_EQ(ByBlock(path, &blocks), text) << c.name;
        if (text.size() > (std::size_t{1} << 20)) {
            EXPECT_GT(blocks, 1u) << c.name;
        }
    }
}

TEST(KestraLineReader, EdgesOfFiles) {
    testsupport::TempDir dir("kestra");
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"empty", "", {}},
        {"one line end", "\n", {""}},
        {"lone CR", "\r", {""}},
        {"CR LF", "\r\n", {""}},
        {"CR then LF line", "\r\r\n", {"", ""}},
        {"no final line end", "a\nb", {"a", "b"}},
        {"blank lines", "\n\r\n\r", {"", "", ""}},
        {"NUL", std::string("a\0b\nc", 5), {"a", "c"}},
        // The first read fills a buffer of 2^18 bytes: its last byte is a CR.
        {"CR LF across the first read", std::string(262143, 'a') + "\r\nb\r\n", {std::string(262143, 'a'), "b"}},
        {"lone CR ending the first read", std::string(262143, 'a') + "\rb", {std::string(262143, 'a'), "b"}},
        {"CR ending the file at the first read", std::string(262143, 'a') + "\r", {std::string(262143, 'a')}},
    };
    for (const Case& c : cases) {
        const std::string path = dir / "edge.txt";
        WriteFile(path, c.text);
        EXPECT_EQ(ByLine(path), c.lines) << c.name;
        std::size_t blocks = 0;
        EXPECT_EQ(ByBlock(path, &blocks), c.text) << c.name;
    }
    const char* block = nullptr;
    std::size_t size = 0;
    char* line = nullptr;
    EXPECT_EQ(CFI_read_lines(987654, &block, &size), KESTRA_ERR_BAD_HANDLE);
    EXPECT_EQ(CFI_read_line_(987654, &line), KESTRA_ERR_BAD_HANDLE);
    EXPECT_EQ(CFI_read_lines(987654, nullptr, &size), KESTRA_ERR_BAD_ARGUMENT);
}

// Lines, then blocks, then the stream itself on one handle: each goes on
// where the one before stopped.
TEST(KestraLineReader, MixedReadsGoOnInOrder) {
    testsupport::TempDir dir("kestra");
    const std::string path = dir / "mixed.txt";
    WriteFile(path, "first\r\nsecond\rthird\nfourth\nrest of the file");
    const int handle = Open(path);
    char* line = nullptr;
    ASSERT_EQ(CFI_read_line_(handle, &line), 0);
    EXPECT_STREQ(line, "first");
    SM_free(line);
    const char* block = nullptr;
    std::size_t size = 0;
    ASSERT_EQ(CFI_read_lines(handle, &block, &size), 0);
    // The whole file is in the buffer: the block runs to its end.
    EXPECT_EQ(std::string(block, size), "second\rthird\nfourth\nrest of the file");
    EXPECT_EQ(CFI_read_line_(handle, &line), KESTRA_ERR_END_OF_FILE);
    CFI_close_file(handle, 0);

    const int again = Open(path);
    ASSERT_EQ(CFI_read_line_(again, &line), 0);
    SM_free(line);
    FILE* stream = CFI_ask_stream(again);
    ASSERT_NE(stream, nullptr);
    char rest[8] = {};
    ASSERT_EQ(std::fread(rest, 1, 6, stream), 6u);
    EXPECT_STREQ(rest, "second");
    ASSERT_EQ(CFI_read_line_(again, &line), 0);
    EXPECT_STREQ(line, "");  // the CR after "second"
    SM_free(line);
    ASSERT_EQ(CFI_read_line_(again, &line), 0);
    EXPECT_STREQ(line, "third");
    SM_free(line);
    CFI_close_file(again, 0);
}

}  // namespace
