// A GNU screen of its own, for a tmux pane to run (PaneRun::inside): its
// sockets in a directory of its own, no system or user configuration, and
// back-colour erase off or on. When tmux goes away screen ends with it rather
// than detach. The suite that includes it defines SCREEN_PROGRAM.
#pragma once

#include "files.h"

#include <filesystem>
#include <string>
#include <vector>

namespace newline_test::e2e {

class GnuScreen {
public:
    explicit GnuScreen(bool back_colour_erase) : sockets_(dir_.file("sockets")), rc_(dir_.file("screenrc"))
    {
        std::filesystem::create_directory(sockets_);
        std::filesystem::permissions(sockets_, std::filesystem::perms::owner_all);
        write_file(rc_, std::string("startup_message off\nautodetach off\ndefbce ") +
                            (back_colour_erase ? "on" : "off") + "\n");
    }

    std::vector<std::string> command() const
    {
        return {"env", "SCREENDIR=" + sockets_, "SYSSCREENRC=/dev/null", SCREEN_PROGRAM, "-c", rc_};
    }

private:
    TempDir dir_;
    std::string sockets_;
    std::string rc_;
};

} // namespace newline_test::e2e
