// The expected screen of a run started at the top-left corner, Enter alone
// answering each pause, for the shell tests and scripts/picture.sh, which
// read the screen from tmux:
//   print_expected_screen rows COLUMNS ROWS     the rows as `tmux capture-pane -p`
//                                               prints them
//   print_expected_screen cursors COLUMNS ROWS  where the cursor stands at pause 1,
//                                               pause 2 and the end, one a line, as
//                                               tmux's 0-based "column,row"
#include "expected_screen.h"

#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>
#include <string_view>

using namespace newline_test::e2e;

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::cerr << "usage: print_expected_screen rows|cursors COLUMNS ROWS\n";
        return 2;
    }
    const std::string_view what = argv[1];
    const Size size{std::atoi(argv[2]), std::atoi(argv[3])};
    try {
        const Layout layout = enter_at_each_pause(size.columns);
        if (what == "rows") {
            const Screen screen = from_row(layout, size, 1);
            for (int row = 1; row <= size.rows; ++row)
                std::cout << screen.row_text(row) << '\n';
        } else if (what == "cursors") {
            for (const Position at : {layout.pause_1, layout.pause_2, layout.end})
                std::cout << at.column - 1 << ',' << at.row << '\n';
        } else {
            std::cerr << "print_expected_screen: rows or cursors, not " << what << '\n';
            return 2;
        }
    } catch (const std::exception& error) {
        std::cerr << "print_expected_screen: " << error.what() << '\n';
        return 1;
    }
}
