// The terminal's description as ncurses reads it from the system's terminfo
// database (ncurses-base), and what is taken where there is none.
#include "terminal_description.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <unistd.h>

namespace dos::terminal_description {
namespace {

struct DescriptionCase {
    const char* name;
    const char* term;
    bool back_colour_erase;
};

void PrintTo(const DescriptionCase& c, std::ostream* out)
{
    *out << c.name;
}

class BackColourErase : public testing::TestWithParam<DescriptionCase> {};

TEST_P(BackColourErase, IsWhatTheDescriptionSays)
{
    EXPECT_EQ(back_colour_erase(GetParam().term), GetParam().back_colour_erase);
}

INSTANTIATE_TEST_SUITE_P(
    Terms, BackColourErase,
    testing::Values(DescriptionCase{"Xterm", "xterm-256color", true}, DescriptionCase{"LinuxConsole", "linux", true},
                    // GNU screen's and tmux's own types, and screen's with defbce on.
                    DescriptionCase{"Screen", "screen", false}, DescriptionCase{"Tmux", "tmux-256color", false},
                    DescriptionCase{"ScreenBce", "screen-bce", true},
                    DescriptionCase{"Unknown", "no-such-terminal", false}, DescriptionCase{"Unset", nullptr, false},
                    DescriptionCase{"Empty", "", false},
                    // A name is never taken as a path to a file.
                    DescriptionCase{"PathForAName", "../../lib/terminfo/x/xterm", false}),
    [](const testing::TestParamInfo<DescriptionCase>& info) { return std::string(info.param.name); });

// TERMINFO set for the test's duration, and put back after it.
class OwnDatabase : public testing::Test {
protected:
    void SetUp() override
    {
        if (const char* old = std::getenv("TERMINFO"))
            previous_ = old;
        directory_ = std::filesystem::temp_directory_path() /
                     ("terminal-description-test-" + std::to_string(::getpid()));
        std::filesystem::create_directories(directory_ / "g");
        setenv("TERMINFO", directory_.c_str(), 1);
    }

    void TearDown() override
    {
        if (previous_)
            setenv("TERMINFO", previous_->c_str(), 1);
        else
            unsetenv("TERMINFO");
        std::filesystem::remove_all(directory_);
    }

    void describe(const std::string& name, const std::string& bytes)
    {
        std::ofstream(directory_ / name.substr(0, 1) / name, std::ios::binary) << bytes;
    }

    std::filesystem::path directory_;
    std::optional<std::string> previous_;
};

// The database that TERMINFO names is the one read.
TEST_F(OwnDatabase, IsRead)
{
    for (const char* system : {"/lib/terminfo/x/xterm", "/usr/share/terminfo/x/xterm"}) {
        if (std::filesystem::exists(system)) {
            std::filesystem::copy_file(system, directory_ / "g" / "good-copy-of-xterm");
            break;
        }
    }
    EXPECT_TRUE(back_colour_erase("good-copy-of-xterm"));
}

// A description that is not one (a hostile or broken database) reads as no
// description: no bce, and the run goes on.
TEST_F(OwnDatabase, GarbledDescriptionIsNoDescription)
{
    describe("garbled", std::string("\x1a\x01\xff\xff\xff\x7f\x00\x00garbage", 16));
    EXPECT_FALSE(back_colour_erase("garbled"));
    describe("garbled-empty", "");
    EXPECT_FALSE(back_colour_erase("garbled-empty"));
}

} // namespace
} // namespace dos::terminal_description
