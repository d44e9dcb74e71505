// The terminal's description as ncurses reads it from the system's terminfo
// database (ncurses-base), and what is taken where there is none.
#include "terminal_description.h"

#include "case_names.h"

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

using newline_test::cases::PrintTo;

struct DescriptionCase {
    const char* name;
    const char* term;
    bool back_colour_erase;
    std::optional<int> colours;
};

class DescribedTerminal : public testing::TestWithParam<DescriptionCase> {};

TEST_P(DescribedTerminal, SaysWhatTheDatabaseHolds)
{
    const auto description = describe(GetParam().term);
    EXPECT_EQ(description.back_colour_erase, GetParam().back_colour_erase);
    EXPECT_EQ(description.colours, GetParam().colours);
}

INSTANTIATE_TEST_SUITE_P(
    Terms, DescribedTerminal,
    testing::Values(DescriptionCase{"Xterm256", "xterm-256color", true, 256},
                    DescriptionCase{"LinuxConsole", "linux", true, 8},
                    // GNU screen's and tmux's own types, and screen's with defbce on.
                    DescriptionCase{"Screen", "screen", false, 8}, DescriptionCase{"Tmux", "tmux-256color", false, 256},
                    DescriptionCase{"ScreenBce", "screen-bce", true, 8},
                    // A terminal without colours says nothing of them.
                    DescriptionCase{"Vt100", "vt100", false, std::nullopt},
                    DescriptionCase{"Unknown", "no-such-terminal", false, std::nullopt},
                    DescriptionCase{"Unset", nullptr, false, std::nullopt},
                    DescriptionCase{"Empty", "", false, std::nullopt},
                    // A name is never taken as a path to a file.
                    DescriptionCase{"PathForAName", "../../lib/terminfo/x/xterm", false, std::nullopt}),
    newline_test::cases::by_name);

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

    void add_description(const std::string& name, const std::string& bytes)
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
    EXPECT_TRUE(describe("good-copy-of-xterm").back_colour_erase);
}

// A description that is not one (a hostile or broken database) reads as no
// description: no bce, and the run goes on.
TEST_F(OwnDatabase, GarbledDescriptionIsNoDescription)
{
    add_description("garbled", std::string("\x1a\x01\xff\xff\xff\x7f\x00\x00garbage", 16));
    EXPECT_EQ(describe("garbled").colours, std::nullopt);
    EXPECT_FALSE(describe("garbled").back_colour_erase);
    add_description("garbled-empty", "");
    EXPECT_FALSE(describe("garbled-empty").back_colour_erase);
}

} // namespace
} // namespace dos::terminal_description
