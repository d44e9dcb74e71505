/*
 * Checks the editing of typed keys into lines, and the echo that brings the screen up to date. The
 * table feeds text the terminal has already shown, then raw keys, and compares both the echo and
 * the remaining line. Keys typed and erased before the echo is taken leave no trace in it, while
 * text already shown has to be rubbed out. The later tests cover the capacity and the taking of
 * single lines.
 */
#include "typed_keys.h"

#include "case_names.h"

#include <gtest/gtest.h>

#include <string>

namespace dos::console {
namespace {

using newline_test::cases::PrintTo;

struct EditCase {
    const char* name;
    // Already edited and shown by the terminal, then typed with its editing off.
    std::string edited;
    std::string typed;
    std::string line;
    std::string echo;
    // Left out by most cases, which then erase with \x7f and echo by rubbing out.
    LineDiscipline discipline{};
};

class EditingTypedKeys : public testing::TestWithParam<EditCase> {};

TEST_P(EditingTypedKeys, AsTheLineDisciplineWould)
{
    const EditCase& c = GetParam();
    TypedKeys keys;
    // Has to come first, as the typed keys may erase this text.
    keys.add_edited(c.edited);
    keys.add_typed(c.typed, c.discipline);
    EXPECT_EQ(keys.take_echo(), c.echo);
    EXPECT_EQ(keys.take_all(), c.line);
}

constexpr LineDiscipline raw{.edits = false};
constexpr LineDiscipline unechoed{.echoes = false};
constexpr LineDiscipline erase_by_backspace{.erase = 0x08};
constexpr LineDiscipline erase_not_rubbed_out{.echoes_erase = false};

// In Kill, four characters go but only the shown "ab" needs rubbing out, hence two "\b \b" before
// the "e". A shown \x01 stands as ^A, so a single erase rubs out two cells. The two bytes of
// \xc3\xa9 are one character and go together.
INSTANTIATE_TEST_SUITE_P(
    Cases, EditingTypedKeys,
    testing::Values(EditCase{"Plain", "", "ab\n", "ab\n", "ab\n"},
                    EditCase{"EraseATypedKey", "", "x\x7f", "", ""},
                    EditCase{"EraseThenLine", "", "xy\x7fz\n", "xz\n", "xz\n"},
                    EditCase{"EraseAtTheStart", "", "\x7f\x7f" "a", "a", "a"},
                    EditCase{"EraseWhatWasShown", "ab", "\x7f", "a", "\b \b"},
                    EditCase{"EraseNotPastALineEnd", "a\n", "\x7f", "a\n", ""},
                    EditCase{"EraseAControlShownAsTwoCells", "", "\x01\x7f", "", ""},
                    EditCase{"EraseAShownControl", "\x01", "\x7f", "", "\b \b\b \b"},
                    EditCase{"EraseAWholeCharacter", "", "x\xc3\xa9\x7f", "x", "x"},
                    EditCase{"Kill", "ab", "cd\x15" "e\n", "e\n", "\b \b\b \be\n"},
                    EditCase{"WordErase", "", "one two  \x17", "one ", "one "},
                    EditCase{"WordEraseOfPunctuation", "", "a.b\x17", "a.", "a."},
                    EditCase{"UsersEraseCharacter", "", "x\x08y\x7f", "y\x7f", "y^?", erase_by_backspace},
                    EditCase{"EraseEchoedAsItself", "ab", "\x7f", "a", "^?", erase_not_rubbed_out},
                    EditCase{"NothingEditedInRawMode", "", "x\x7f", "x\x7f", "x^?", raw},
                    EditCase{"NoEcho", "ab", "\x7f" "c\n", "ac\n", "", unechoed}),
    newline_test::cases::by_name);

TEST(TypedKeysCapacity, KeysBeyondItAreDropped)
{
    // The ten keys too many are lost. The erase then leaves one place free, which "y" takes; had
    // it been dropped, the last key would still be an "x".
    TypedKeys keys;
    keys.add_typed(std::string(TypedKeys::capacity + 10, 'x'), {});
    EXPECT_EQ(keys.size(), TypedKeys::capacity);
    // An erase makes room again, as in the terminal's own buffer.
    keys.add_typed("\x7fy", {});
    EXPECT_EQ(keys.take_all().back(), 'y');
}

TEST(TypedKeysLines, TakenOneAtATime)
{
    TypedKeys keys;
    // A limit of 1 splits "cd\n", and the rest stays for the next take. "ef" has no line end yet,
    // so an erase still reaches the "f", and the unfinished "e" can be taken too.
    keys.add_typed("ab\ncd\nef", {});
    EXPECT_EQ(keys.take_line(512), "ab\n");
    EXPECT_EQ(keys.take_line(1), "c");
    EXPECT_EQ(keys.take_line(512), "d\n");
    keys.add_typed("\x7f", {});
    EXPECT_EQ(keys.take_line(512), "e");
    EXPECT_TRUE(keys.empty());
}

// The end of file (Ctrl-D) ends a line without itself, and on an empty
// line is the input's end; a line end of the user's (VEOL, or CR where it
// stays CR) ends one with itself.
TEST(TypedKeysLines, EndedByTheEndOfFileOrOfLine)
{
    TypedKeys keys;
    // The first \x04 ends "ab" and the second stands on an empty line, giving an empty result with
    // the flag set.
    keys.add_typed("ab\x04\x04" "cd\r", {.end_of_line = '\r'});
    bool ended = false;
    EXPECT_EQ(keys.take_line(512, &ended), "ab");
    EXPECT_TRUE(ended);
    EXPECT_EQ(keys.take_line(512, &ended), "");
    EXPECT_TRUE(ended) << "the input's end";
    // Cut short by the limit with "d\r" still to come, so the flag has to go back to false.
    EXPECT_EQ(keys.take_line(1, &ended), "c");
    EXPECT_FALSE(ended);
    EXPECT_EQ(keys.take_line(512, &ended), "d\r");
    EXPECT_TRUE(ended);
    EXPECT_TRUE(keys.empty());
    keys.add_typed("x", {});
    EXPECT_EQ(keys.take_line(512, &ended), "x");
    EXPECT_FALSE(ended) << "a line still being typed";
}

} // namespace
} // namespace dos::console
