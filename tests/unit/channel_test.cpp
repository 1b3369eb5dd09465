// The check's channel as the parent reads it: lines cut wherever the reads fall, bounded at
// 64 KiB, and only well-formed messages taken.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Testbed/check/CheckChannel.h"

namespace testbed {
namespace {

// Feeds `reads` in turn; the lines handed over, and the first reason the channel broke.
struct Fed {
    // Owned copies, since the taker is handed only a view of each line.
    std::vector<std::string> lines;
    std::string broken;
};

// `refuse`, when not empty, is a line the taker refuses.
Fed FeedAll(const std::vector<std::string>& reads, const std::string& refuse) {
    // One channel takes all the reads, so a line begun in one read can be finished by a later one.
    ChannelLines channel;
    Fed fed;
    for (const std::string& bytes : reads) {
        // The line is stored before it is judged, so a refused line still shows up in `lines`. An
        // empty string means the line was accepted.
        const std::string broken = channel.Feed(bytes, [&](std::string_view line) {
            fed.lines.emplace_back(line);
            return !refuse.empty() && line == refuse ? "refused '" + std::string(line) + "'" : std::string();
        });
        // Feeding goes on after a break on purpose: with "a" refused, the reads "a\nb\n" and "c\n"
        // must leave just "a" in `lines`.
        if (fed.broken.empty()) fed.broken = broken;
    }
    return fed;
}

TEST(ChannelLines, CutsLinesWhereverTheReadsFallAndBoundsThem) {
    // The newline does not count towards the limit: 65536 x's and a newline make a good line,
    // while one more x breaks the channel without waiting for a newline.
    const std::string limit(kChannelLineLimit, 'x');
    const struct {
        const char* label;
        std::vector<std::string> reads;
        std::vector<std::string> lines;
        std::string broken;
        std::string refuse;
    } cases[] = {
        {"two lines in one read", {"begin\tload\ndone\n"}, {"begin\tload", "done"}, "", ""},
        {"one line over three reads", {"be", "gin\tlo", "ad\nend"}, {"begin\tload"}, "", ""},
        {"an empty line is a line", {"\n\n"}, {"", ""}, "", ""},
        {"a line of exactly the limit", {limit.substr(0, 100), limit.substr(100) + "\n"}, {limit}, "", ""},
        {"one byte past the limit, over two reads",
         {limit, "x\ndone\n"}, {}, "a line of more than 65536 bytes", ""},
        {"the limit without a newline, then more", {limit, "x"}, {}, "a line of more than 65536 bytes", ""},
        {"nothing is taken once a line is refused", {"a\nb\n", "c\n"}, {"a"}, "refused 'a'", "a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const Fed fed = FeedAll(c.reads, c.refuse);
        EXPECT_EQ(fed.lines, c.lines);
        EXPECT_EQ(fed.broken, c.broken);
    }
}

// Reading has two stages. ReadMessage looks at the leading word and the number of tab-separated
// fields, so a check with the time "nan" is still a message; ResultOf then refuses it for its
// values. A begin or done message is well formed but carries no result.
TEST(ChannelMessages, OnlyWellFormedMessagesAreRead) {
    const struct {
        std::string line;
        bool message;  // ReadMessage takes it
        bool result;   // and ResultOf makes a result of it
    } cases[] = {
        {"check\tload\tpass\t1.5\tdetail", true, true},
        {"check\tload\tpass\tnan\tdetail", true, false},
        {"check\tload\tpass\tinf\tdetail", true, false},
        {"check\tload\tpass\t-1\tdetail", true, false},
        {"check\tload\tpass\t1.5x\tdetail", true, false},
        {"check\tload\tpass\t\tdetail", true, false},
        {"check\tload\tmaybe\t1\tdetail", true, false},
        {"check\tload\tpass\t1", false, false},
        {"begin\tload", true, false},
        {"begin", false, false},
        {"done", true, false},
        {"done\textra", false, false},
        {"", false, false},
        {"hello\tworld", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const std::optional<ChannelMessage> message = ReadMessage(c.line);
        EXPECT_EQ(message.has_value(), c.message);
        // ResultOf needs a message, so the `result` column goes unchecked for lines that
        // ReadMessage turns down.
        if (message) {
            EXPECT_EQ(ResultOf(*message).has_value(), c.result);
        }
    }
}

// What the child writes reads back as it was, whatever its detail holds.
TEST(ChannelMessages, AResultReadsBackAsItWasWritten) {
    // The detail holds a tab and a newline, which would split the fields or the line if written
    // raw, and a backslash. 12.25 is exact in binary, so the time loses nothing by being stored.
    const CheckResult written{"frame", true, "drew\t2 lines\nin \\ colour", true, false, 12.25};
    std::string line = CheckMessage(written);
    ASSERT_EQ(line.back(), '\n');
    // ReadMessage takes a line as the channel hands it over, without its newline.
    line.pop_back();
    EXPECT_EQ(line.find('\n'), std::string::npos) << "one message, one line";
    const std::optional<ChannelMessage> message = ReadMessage(line);
    ASSERT_TRUE(message);
    const std::optional<CheckResult> read = ResultOf(*message);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->name, written.name);
    EXPECT_EQ(read->detail, written.detail);
    EXPECT_TRUE(read->passed);
    EXPECT_TRUE(read->warning);
    EXPECT_FALSE(read->skipped);
    EXPECT_DOUBLE_EQ(read->ms, written.ms);
}

}  // namespace
}  // namespace testbed
