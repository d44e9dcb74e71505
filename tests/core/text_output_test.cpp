#include "text_output.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdarg>
#include <cwchar>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace dos::text_output {
namespace {

std::vector<std::string> written;

void record(std::string_view bytes)
{
    written.emplace_back(bytes);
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

// A standard output of a chosen kind, whose writes fail with `failure`
// from the `fail_from`th on (counted from 1; 0: none fails).
struct FakeDevice {
    bool character = false;
    int examined = 0;
    int fail_from = 0;
    std::error_code failure;
};
FakeDevice fake;

bool fake_is_character()
{
    ++fake.examined;
    return fake.character;
}

std::error_code fake_write(std::string_view bytes)
{
    if (fake.fail_from != 0 && static_cast<int>(written.size()) + 1 >= fake.fail_from)
        return fake.failure;
    record(bytes);
    return {};
}

class StreamTest : public testing::Test {
protected:
    void SetUp() override
    {
        written.clear();
        fake = {};
    }

    Outcome<std::size_t> print(const char* text)
    {
        return print_formatted("%s", text);
    }

    // A wide character through %lc, which the C locale makes into a byte
    // only below 0x80.
    Outcome<std::size_t> print_wide(wchar_t character)
    {
        return print_formatted("%lc", static_cast<wint_t>(character));
    }

    Stream stream{{fake_is_character, fake_write}};

private:
    Outcome<std::size_t> print_formatted(const char* format, ...)
    {
        va_list arguments;
        va_start(arguments, format);
        const Outcome<std::size_t> produced = stream.print(format, arguments);
        va_end(arguments);
        return produced;
    }
};

// A character device gets each text at once, its LFs as CR LF; the result
// counts the characters before the CRs. The device is examined only once.
TEST_F(StreamTest, CharacterDeviceTakesEachTextAtOnce)
{
    fake.character = true;
    EXPECT_EQ(print("a\n").value, 2u);
    EXPECT_EQ(print("\r\n").value, 2u);
    EXPECT_EQ(written, (std::vector<std::string>{"a\r\n", "\r\r\n"}));
    stream.flush();
    EXPECT_EQ(written.size(), 2u);
    EXPECT_EQ(fake.examined, 1);
}

TEST_F(StreamTest, FileGetsTheTextsAtTheFlush)
{
    EXPECT_EQ(print("a\n").value, 2u);
    EXPECT_EQ(print("b").value, 1u);
    EXPECT_TRUE(written.empty());
    stream.flush();
    EXPECT_EQ(written, (std::vector<std::string>{"a\r\nb"}));
    stream.flush();
    EXPECT_EQ(written.size(), 1u) << "an empty buffer is not written";
    EXPECT_EQ(fake.examined, 1);
}

// After the first failure nothing more is written and its error stays,
// while the results are the same as without it.
TEST_F(StreamTest, FirstErrorStopsTheWrites)
{
    fake.character = true;
    fake.fail_from = 2;
    const std::error_code full_disk(ENOSPC, std::generic_category());
    fake.failure = full_disk;
    EXPECT_EQ(print("a").value, 1u);
    EXPECT_FALSE(stream.error());
    EXPECT_EQ(print("b").value, 1u);
    EXPECT_EQ(stream.error(), full_disk);
    fake.failure = std::error_code(EIO, std::generic_category());
    EXPECT_EQ(print("c").value, 1u);
    EXPECT_EQ(stream.error(), full_disk);
    EXPECT_EQ(written, (std::vector<std::string>{"a"}));
}

// A text that cannot be made is neither written nor a write's failure: the
// exit status tells only of what standard output refused.
TEST_F(StreamTest, TextThatCannotBeMadeIsNotWritten)
{
    fake.character = true;
    EXPECT_TRUE(print_wide(L'\u263A').error);
    EXPECT_EQ(print_wide(L'a').value, 1u);
    EXPECT_EQ(written, (std::vector<std::string>{"a"}));
    EXPECT_FALSE(stream.error());
}

} // namespace
} // namespace dos::text_output
