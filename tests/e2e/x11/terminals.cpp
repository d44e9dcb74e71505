/*
 * Builds the argument list that starts each terminal emulator with a given number of cells and a
 * command to run in it. Callers reach the builders, which are local to this file, only through the
 * table at the end. Sakura's entry also has a function that writes settings under a home
 * directory, and it must run before the terminal starts; the other entries pass their settings as
 * arguments.
 */
#include "terminals.h"

#include "files.h"

#include <filesystem>

namespace newline_test::e2e {

namespace {

constexpr char font_family[] = "DejaVu Sans Mono";

// Appends the command word by word, unquoted, so a word with blanks stays one argument. The option
// that introduces the command must therefore end `words`.
std::vector<std::string> then(std::vector<std::string> words, const std::vector<std::string>& command)
{
    words.insert(words.end(), command.begin(), command.end());
    return words;
}

// Columns come first: 80 columns and 30 rows give "80x30".
std::string cells(Size size, char between = 'x')
{
    return std::to_string(size.columns) + between + std::to_string(size.rows);
}

void write_config(const std::string& path, std::string_view contents)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    write_file(path, contents);
}

std::vector<std::string> st(Size size, const std::vector<std::string>& command)
{
    return then({"st", "-f", std::string(font_family) + ":pixelsize=14", "-g", cells(size), "-e"}, command);
}

std::vector<std::string> urxvt(Size size, const std::vector<std::string>& command)
{
    return then({"urxvt", "-fn", "xft:" + std::string(font_family) + ":pixelsize=14", "-geometry", cells(size), "+sb",
                 "+bc", "-e"},
                command);
}

std::vector<std::string> sakura(Size size, const std::vector<std::string>& command)
{
    std::vector<std::string> words = {"sakura", "-f", std::string(font_family) + " 11", "-c",
                                      std::to_string(size.columns), "-r", std::to_string(size.rows), "-x"};
    // sakura takes the command as one word, split as a shell would.
    std::string line;
    // Quoting keeps the word boundaries when sakura splits the line again; joined bare, a script
    // after `sh -c` would fall apart at its blanks.
    for (const std::string& word : command) {
        if (!line.empty())
            line += ' ';
        line += shell_quoted(word);
    }
    words.push_back(line);
    return words;
}

void configure_sakura(const std::string& home)
{
    write_config(home + "/.config/sakura/sakura.conf", "[sakura]\n"
                                                       "blinking_cursor=No\n"
                                                       "cursor_type=VTE_CURSOR_SHAPE_BLOCK\n"
                                                       "scrollbar=false\n"
                                                       "show_tab_bar=multiple\n"
                                                       "urgent_bell=No\n"
                                                       "audible_bell=No\n");
    write_config(home + "/.config/gtk-3.0/settings.ini", "[Settings]\ngtk-cursor-blink=false\n");
}

std::vector<std::string> kitty(Size size, const std::vector<std::string>& command)
{
    // The "c" suffix makes kitty count cells, not pixels: 80 columns give "80c". These sizes take
    // effect only with remember_window_size off. Kitty needs no -e, so the command follows the
    // last option directly.
    return then({"kitty",
                 "--config",
                 "NONE",
                 "-o",
                 "font_family=" + std::string(font_family),
                 "-o",
                 "font_size=11",
                 "-o",
                 "cursor_blink_interval=0",
                 "-o",
                 "enable_audio_bell=no",
                 "-o",
                 "remember_window_size=no",
                 "-o",
                 "initial_window_width=" + std::to_string(size.columns) + "c",
                 "-o",
                 "initial_window_height=" + std::to_string(size.rows) + "c",
                 "-o",
                 "window_padding_width=0"},
                command);
}

std::vector<std::string> alacritty(Size size, const std::vector<std::string>& command)
{
    return then({"alacritty", "--config-file", "/dev/null", "-o",
                 "window.dimensions.columns=" + std::to_string(size.columns), "-o",
                 "window.dimensions.lines=" + std::to_string(size.rows), "-o",
                 "font.normal.family=" + std::string(font_family), "-o", "font.size=11", "-o",
                 "cursor.style.blinking=Never", "-e"},
                command);
}

} // namespace

const std::vector<TerminalKind>& x11_terminals()
{
    // Built on the first call and kept, so the returned reference stays valid. Entries with two
    // members leave `configure` null, which callers must check. Names become part of test names,
    // so keep them to letters and digits.
    static const std::vector<TerminalKind> kinds = {
        {"St", st},
        {"Urxvt", urxvt},
        {"Sakura", sakura, configure_sakura},
        {"Kitty", kitty},
        {"Alacritty", alacritty},
    };
    return kinds;
}

} // namespace newline_test::e2e
