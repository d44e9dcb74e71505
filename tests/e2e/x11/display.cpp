/*
 * Starts programs as child processes that write to a log, and drives a private Xvfb through Xlib
 * and XTEST. The server is itself such a child: the XServer constructor learns its display number
 * over a pipe, connects and checks for XTEST, and the later calls share that one connection. The
 * window found by shown_window() is what size_of(), capture() and focus() are then given, and it
 * may vanish between two calls, so the first two return an optional. press() names no window: the
 * key goes wherever the focus is, so focus() comes first.
 */
#include "display.h"

#include "files.h"
#include "process.h"
#include "wait.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace newline_test::e2e {

namespace {

// Windows come and go while they are looked at: an error about one that
// went is no failure of the test's.
int ignore_error(Display*, XErrorEvent*)
{
    // Xlib's default handler would end the whole process. With this one the failing call returns
    // instead, and its result, such as a null image, tells the caller.
    return 0;
}

// Large enough for any terminal of the tests beside the pointer's corner.
constexpr int screen_width = 1600;
constexpr int screen_height = 1200;

} // namespace

Started::Started(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                 const std::string& log)
{
    hold_standard_descriptors();
    // Both arrays are built before the fork, which leaves the child little to do but redirect and
    // exec.
    const std::vector<char*> words = exec_words(argv);
    const std::vector<char*> envp = exec_words(environment);
    pid_ = fork();
    if (pid_ < 0)
        throw std::runtime_error("fork: " + std::string(std::strerror(errno)));
    if (pid_ == 0) {
        // The new session makes the child leader of a process group whose id is its own pid; the
        // destructor relies on this when it signals -pid_.
        setsid();
        redirect(STDIN_FILENO, "/dev/null", O_RDONLY);
        redirect(STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_APPEND);
        dup2(STDOUT_FILENO, STDERR_FILENO);
        execvpe(words[0], words.data(), envp.data());
        dprintf(STDERR_FILENO, "cannot run %s: %s (scripts/install-deps.sh installs it)\n", words[0],
                std::strerror(errno));
        // _exit skips the exit handlers and the unflushed stdio buffers that the child copied from
        // its parent, which exit() would run and write a second time.
        _exit(127);
    }
}

Started::~Started()
{
    if (ending_)
        return;
    // The whole session: a terminal leaves its shell and the program behind.
    kill(-pid_, SIGTERM);
    // running() reaps the leader once it has ended. If two seconds pass without that, the group is
    // killed and the blocking waitpid reaps it.
    if (!eventually([&] { return !running(); }, 2s)) {
        kill(-pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    // The leader may end on SIGTERM while others in its group ignore it; this reaches those.
    kill(-pid_, SIGKILL);
}

bool Started::running()
{
    int status = 0;
    // waitpid hands over the status once, so it is kept, and a pid already reaped is not waited
    // for again.
    if (!ending_ && waitpid(pid_, &status, WNOHANG) == pid_)
        ending_ = ending_of(status);
    return !ending_;
}

XServer::XServer(const std::string& log)
{
    int ready[2];
    if (pipe(ready) != 0)
        throw std::runtime_error("pipe: " + std::string(std::strerror(errno)));
    // The pipe's write end is inherited by the server alone: it writes its
    // display number there once it takes connections.
    fcntl(ready[0], F_SETFD, FD_CLOEXEC);
    server_ = std::make_unique<Started>(
        std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(ready[1]), "-screen", "0",
                                 std::to_string(screen_width) + "x" + std::to_string(screen_height) + "x24",
                                 "-nolisten", "tcp", "-nocursor", "-noreset"},
        environment_without({}), log);
    ::close(ready[1]);
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        // Short polls let the loop look at the deadline even when nothing arrives. The number may
        // come in pieces, so it is gathered up to the newline.
        pollfd p{ready[0], POLLIN, 0};
        if (poll(&p, 1, 100) > 0) {
            char buffer[16];
            const ssize_t n = ::read(ready[0], buffer, sizeof buffer);
            // The parent has closed its copy of the write end, so a server that exits early gives
            // end of file here and the wait stops at once.
            if (n <= 0)
                break;
            number.append(buffer, static_cast<std::size_t>(n));
        }
    }
    ::close(ready[0]);
    if (number.find('\n') == std::string::npos)
        throw std::runtime_error("Xvfb did not start; it said: " + read_file(log));
    // "3\n" is cut to "3", which makes the name ":3".
    number.resize(number.find('\n'));
    name_ = ":" + number;
    XSetErrorHandler(ignore_error);
    display_ = XOpenDisplay(name_.c_str());
    if (display_ == nullptr)
        throw std::runtime_error("cannot connect to Xvfb on " + name_);
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display_, &event, &error, &major, &minor))
        throw std::runtime_error("Xvfb has no XTEST");
}

XServer::~XServer()
{
    // This body runs before server_ is destroyed, so the connection is closed before the server is
    // told to end.
    if (display_ != nullptr)
        XCloseDisplay(display_);
}

std::optional<WindowId> XServer::shown_window()
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count))
        return std::nullopt;
    std::optional<WindowId> largest;
    long largest_area = 0;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes a{};
        // A child may have gone since the tree was read, and its attributes then fail and it is
        // passed over. InputOnly windows have no pixels to capture. Of equal areas the first
        // stays.
        if (XGetWindowAttributes(display_, children[i], &a) && a.map_state == IsViewable &&
            a.c_class == InputOutput && long{a.width} * a.height > largest_area) {
            largest = children[i];
            largest_area = long{a.width} * a.height;
        }
    }
    if (children != nullptr)
        XFree(children);
    return largest;
}

std::optional<std::pair<int, int>> XServer::size_of(WindowId window)
{
    XWindowAttributes a{};
    if (!XGetWindowAttributes(display_, window, &a) || a.map_state != IsViewable)
        return std::nullopt;
    return std::pair{a.width, a.height};
}

std::optional<Image> XServer::capture(WindowId window)
{
    const auto size = size_of(window);
    if (!size)
        return std::nullopt;
    // The window can still go or shrink after its size was read; the request then fails and gives
    // null.
    XImage* x = XGetImage(display_, window, 0, 0, static_cast<unsigned>(size->first),
                          static_cast<unsigned>(size->second), AllPlanes, ZPixmap);
    if (x == nullptr)
        return std::nullopt;
    Image image{size->first, size->second, {}};
    image.pixels.reserve(static_cast<std::size_t>(image.width * image.height));
    for (int y = 0; y < image.height; ++y) {
        for (int px = 0; px < image.width; ++px)
            image.pixels.push_back(static_cast<std::uint32_t>(XGetPixel(x, px, y) & 0xFFFFFF));
    }
    XDestroyImage(x);
    return image;
}

void XServer::focus(WindowId window)
{
    XTestFakeMotionEvent(display_, 0, screen_width - 1, screen_height - 1, CurrentTime);
    XSetInputFocus(display_, window, RevertToPointerRoot, CurrentTime);
    // Waits until the server has processed both requests, so a following press() finds the focus
    // already set.
    XSync(display_, False);
}

void XServer::press(const std::string& key_name)
{
    // A name that X does not know becomes NoSymbol, which has no key code either, so it also ends
    // in the throw below.
    const KeyCode code = XKeysymToKeycode(display_, XStringToKeysym(key_name.c_str()));
    if (code == 0)
        throw std::runtime_error("no key for " + key_name);
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    XSync(display_, False);
}

} // namespace newline_test::e2e
