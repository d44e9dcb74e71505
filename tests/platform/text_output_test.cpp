#include "text_output.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dos::text_output {
namespace {

std::vector<std::string> written;

void record(const char* bytes, std::size_t length)
{
    written.emplace_back(bytes, length);
}

TEST(TextOutput, EveryLfGetsACrBeforeIt)
{
    EXPECT_EQ(with_cr_before_lf("a\nb\r\n\n"), "a\r\nb\r\r\n\r\n");
}

// 511 bytes and an LF: the buffer fills with the CR, and the LF waits in
// the next buffer until the end.
TEST(TextOutput, BufferWritesOutOnlyFullBuffersUntilTheEnd)
{
    written.clear();
    Buffer buffer;
    buffer.add(std::string(511, 'x') + "\n", record);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0], std::string(511, 'x') + "\r");
    buffer.add("y", record);
    EXPECT_EQ(written.size(), 1u);
    buffer.flush(record);
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[1], "\ny");
}

} // namespace
} // namespace dos::text_output
