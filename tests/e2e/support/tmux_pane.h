// A program in a tmux pane of a server of its own: typed at, resized, and
// read back cell by cell, with colours and the cursor, as tmux holds it.
#pragma once

#include "files.h"
#include "process.h"
#include "screen.h"
#include "wait.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace newline_test::e2e {

// What a held pane runs: the shell commands `before`, then `command` with
// the shell redirections given, then the commands `after`. With `inside`
// set, all of that runs inside another terminal that the pane shows (such
// as GNU screen): `inside` is its command, given the script to run as
// /bin/sh -c SCRIPT.
struct PaneRun {
    std::vector<std::string> command;
    std::string redirections{};
    std::string before{};
    std::string after{};
    std::vector<std::string> inside{};
};

class TmuxPane {
public:
    explicit TmuxPane(Size size);
    ~TmuxPane();
    TmuxPane(const TmuxPane&) = delete;
    TmuxPane& operator=(const TmuxPane&) = delete;

    // The pane's own directory, removed with the pane, and a file in it.
    const std::string& directory() const { return dir_.path(); }
    std::string file(std::string_view name) const;

    // Runs `run` under a shell that then holds the pane as it is, so that
    // the finished screen and cursor can be read.
    void start(const PaneRun& run);
    // Runs the shell command `command` as the pane's own process, with
    // `environment` (NAME=value) added; the pane stays, dead, once it ends.
    void start_process(const std::string& command, const std::vector<std::string>& environment);
    // The pane's first process: what the shell has exec'd, if it has.
    pid_t pid() const { return pid_; }

    // Keys as send-keys names them: "Enter", "C-c", or text such as "x".
    void send_keys(const std::vector<std::string>& keys);
    // Text typed as it stands.
    void type(std::string_view text);
    // Returns once the pane has the new size, or at the bound.
    void resize(Size size);

    // What capture-pane reports: every written cell with its colours, and
    // the cursor. Cells that were only erased read as default blanks.
    Screen capture();
    // The whole screen, erased cells with their backgrounds too. tmux 3.3a
    // leaves erased cells out of capture-pane, so these are read from a
    // second tmux whose pane shows this one through a read-only client.
    Screen screen();
    // As capture(), with the rows scrolled away above the screen first;
    // the cursor's row counts them.
    Screen with_history();

    // Captures until `ready` holds; false when it still does not at the bound.
    bool wait_for(const std::function<bool(const Screen&)>& ready, std::chrono::milliseconds limit = patience);
    // The screen of the last capture, for failure messages.
    const Screen& last() const { return last_; }

    // How the started command ended (for start(), once `after` has run too
    // and, without another terminal inside, tmux has read all they wrote);
    // empty when it had not within the bound.
    std::optional<Ending> wait_for_end(std::chrono::milliseconds limit = patience);

private:
    Finished tmux(const std::string& socket, std::vector<std::string> arguments) const;
    std::string query(const std::string& format) const;
    void new_session(const std::vector<std::string>& options, const std::vector<std::string>& environment,
                     const std::vector<std::string>& command);
    Screen capture(const std::string& socket, bool history, std::vector<int>* reported_widths = nullptr) const;
    std::optional<Ending> pane_ending() const;

    Size size_;
    TempDir dir_;
    std::string socket_;
    std::string viewer_socket_;
    std::string status_file_;
    bool started_ = false;
    bool held_ = false;
    // Whether the held pane's title tells when tmux has read all of the run.
    bool title_tells_end_ = false;
    pid_t pid_ = 0;
    Screen last_;
};

} // namespace newline_test::e2e
