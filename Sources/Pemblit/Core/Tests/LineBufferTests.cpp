#include "Pemblit/Core/LineBuffer.h"

#include <gtest/gtest.h>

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
