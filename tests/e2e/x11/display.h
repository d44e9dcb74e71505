// An X server of its own for each test (Xvfb on a display number that it
// picks itself, so that parallel runs never share one), the programs started
// on it, and what a test does there: find a window, read its pixels, give it
// the keyboard, press keys through XTEST as a user's keyboard would.
#pragma once

#include "image.h"
#include "process.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

struct _XDisplay;

namespace newline_test::e2e {

// A program started in a process group of its own, which goes, with
// whatever it started, when this does.
class Started {
public:
    // Standard input from /dev/null, standard output and error to `log`.
    Started(const std::vector<std::string>& argv, const std::vector<std::string>& environment, const std::string& log);
    ~Started();
    Started(const Started&) = delete;
    Started& operator=(const Started&) = delete;

    pid_t pid() const { return pid_; }
    bool running();
    // How the program ended, once running() has found it ended.
    const std::optional<Ending>& ending() const { return ending_; }

private:
    pid_t pid_ = -1;
    std::optional<Ending> ending_;
};

using WindowId = unsigned long;

class XServer {
public:
    // Throws when the server does not come up within the bound; its log
    // is then in `log`.
    explicit XServer(const std::string& log);
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // As DISPLAY names it (":3").
    const std::string& name() const { return name_; }

    // The largest top-level window that is shown; there is no window
    // manager, so top-level windows are the root's children.
    std::optional<WindowId> shown_window();
    // The window's size in pixels; empty once it is gone.
    std::optional<std::pair<int, int>> size_of(WindowId window);
    // The window's pixels; empty when it cannot be read.
    std::optional<Image> capture(WindowId window);
    // Gives the window the keyboard and sends the pointer to the screen's
    // far corner, out of the way.
    void focus(WindowId window);
    // Presses and releases the key, as X names it ("Return", "x").
    void press(const std::string& key_name);

private:
    std::unique_ptr<Started> server_;
    std::string name_;
    _XDisplay* display_ = nullptr;
};

} // namespace newline_test::e2e
