/*
 * Checks that a line buffer turns arbitrarily cut chunks into whole lines. Each test appends text,
 * takes lines until none is complete, and then looks at the bytes still pending. The last one also
 * sets a small cap and counts the lines dropped for exceeding it.
 */
#include "Pemblit/Core/LineBuffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Pemblit::LineBuffer;

TEST(LineBuffer, SplitsChunksAndKeepsThePartialLine)
{
    LineBuffer buffer;
    std::string line;
    buffer.append("{\"a\":1}\n{\"b\":2}\n{\"c\"");
    ASSERT_TRUE(buffer.takeLine(line));
    EXPECT_EQ(line, "{\"a\":1}");
    ASSERT_TRUE(buffer.takeLine(line));
    EXPECT_EQ(line, "{\"b\":2}");
    EXPECT_FALSE(buffer.takeLine(line));
    // The unfinished {"c" is four bytes, and the failed take leaves them in place for the next
    // chunk to complete.
    EXPECT_EQ(buffer.pending(), 4u);
    buffer.append(":3}\n\n");
    ASSERT_TRUE(buffer.takeLine(line));
    EXPECT_EQ(line, "{\"c\":3}");
    ASSERT_TRUE(buffer.takeLine(line));
    EXPECT_EQ(line, "") << "an empty line is still a line";
    EXPECT_FALSE(buffer.takeLine(line));
    EXPECT_EQ(buffer.pending(), 0u);
}

TEST(LineBuffer, LongLineInManySmallChunks)
{
    LineBuffer buffer;
    std::string line, expected;
    // Asking for a line after each piece must not lose or cut the partial one. The pieces add up
    // to 108890 bytes, so the default cap has to lie above that.
    for (int i = 0; i < 20000; ++i) {
        std::string piece = std::to_string(i) + ",";
        expected += piece;
        buffer.append(piece);
        ASSERT_FALSE(buffer.takeLine(line));
    }
    buffer.append("\nrest");
    ASSERT_TRUE(buffer.takeLine(line));
    EXPECT_EQ(line, expected);
    EXPECT_EQ(buffer.pending(), 4u);
}

// A line over the cap is dropped once, whether it ends in the chunk that crosses the cap or
// long after it, and the line after it is read whole.
TEST(LineBuffer, DropsOverlongLinesAndResynchronises)
{
    struct Case {
        const char* name;
        std::vector<std::string> chunks;
        std::vector<std::string> lines;
        size_t dropped;
    };
    // With a cap of 8, a line of 8 bytes is kept and one of 9 is dropped; the line feed does not
    // count.
    const Case cases[] = {
        {"at the cap is kept", {"12345678\nok\n"}, {"12345678", "ok"}, 0},
        {"complete in one chunk", {"123456789\nok\n"}, {"ok"}, 1},
        {"ends chunks later", {"12345", "6789abc", "defghij", "klm\nok\n"}, {"ok"}, 1},
        {"the line feed starts the next chunk", {"123456789abc", "\nok\n"}, {"ok"}, 1},
        {"two in a row", {"123456789abc", "x\n123456789\n", "ok\n"}, {"ok"}, 2},
        {"good lines around it", {"a\n123456789abc", "def\nb\n"}, {"a", "b"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LineBuffer buffer(8);
        std::vector<std::string> lines;
        std::string line;
        for (const std::string& chunk : c.chunks) {
            buffer.append(chunk);
            // Drains every complete line, so that pending below measures only an unfinished one.
            while (buffer.takeLine(line))
                lines.push_back(line);
            EXPECT_LE(buffer.pending(), 8u) << "the over-long line is not held";
        }
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(buffer.dropped(), c.dropped);
        // Each case ends in a line feed, so nothing may be left over.
        EXPECT_EQ(buffer.pending(), 0u);
    }
}
