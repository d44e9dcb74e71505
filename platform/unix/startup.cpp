// The run-time start-up and exit: what happens before `main` and after it.
#include "dos.h"

#include "command_line.h"
#include "console_rendition.h"
#include "cursor_question.h"
#include "cursor_tracking.h"
#include "held_signals.h"
#include "line_settings.h"
#include "standard_output.h"
#include "terminal.h"
#include "terminal_link.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace dos {

int _argc = 0;

namespace {

// A standard stream that the process was started without keeps its number
// taken, by /dev/null opened for the opposite direction: every read or write
// on it then fails as on the closed descriptor, and the console device opened
// later cannot take the number and turn into standard input or output.
// Where /dev/null cannot be opened the number stays free: reads and writes
// on it fail all the same, and the console device keeps off it by itself.
void hold_closed_standard_streams()
{
    // Checked in ascending order, so that each open takes the lowest free
    // number, the one just found closed.
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        // Open for the rest of the run; one that fails leaves the number
        // free, as above.
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF)
            static_cast<void>(::open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY));
    }
}

// Installs a handler, except for a signal that whoever started the process
// chose to ignore.
void handle(int signal_number, void (*handler)(int))
{
    struct sigaction action {};
    struct sigaction previous {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    // The action just read back cannot be refused: it was the signal's.
    if (sigaction(signal_number, &action, &previous) == 0 && previous.sa_handler == SIG_IGN)
        static_cast<void>(sigaction(signal_number, &previous, nullptr));
}

// From the handler of a signal whose default action comes next: the
// terminal's colours and line settings are put back, and the signal's
// action is its default again. For a signal that has a handler here,
// that cannot fail.
void put_back_for_default_action(int signal_number)
{
    console_rendition::reset_for_signal();
    line_settings::put_back_at_signal();
    static_cast<void>(std::signal(signal_number, SIG_DFL));
}

// Signals that end the process: the terminal is put back first, then the
// signal is delivered again with its default action, so that whoever waits
// for the process sees it end by that signal. While the terminal is asked,
// that waits until its answer is in.
void end_by_signal(int signal_number)
{
    if (held_signals::hold(signal_number))
        return;
    put_back_for_default_action(signal_number);
    // A valid signal's number: raise cannot fail.
    static_cast<void>(std::raise(signal_number));
}

// A fault (a bad address, an illegal instruction, a division by zero, an
// abort): the user's line settings and colours are put back, never held
// for an answer, since the faulting instruction cannot go on; then the
// process dies by the signal, as it would have without the handler.
void end_by_fault(int signal_number)
{
    put_back_for_default_action(signal_number);
    // As above: raise cannot fail.
    static_cast<void>(std::raise(signal_number));
}

// Ctrl-Z: the terminal is put back, the process stops; when it continues the
// handler comes back.
void stop_by_signal(int signal_number)
{
    const int saved_errno = errno;
    if (held_signals::hold(signal_number)) {
        errno = saved_errno;
        return;
    }
    put_back_for_default_action(signal_number);
    terminal_link::stopping();
    sigset_t unblocked;
    sigemptyset(&unblocked);
    sigaddset(&unblocked, signal_number);
    // A valid signal's number and a valid set: neither call can fail.
    static_cast<void>(sigprocmask(SIG_UNBLOCK, &unblocked, nullptr));
    static_cast<void>(std::raise(signal_number));
    // Continued.
    handle(signal_number, stop_by_signal);
    errno = saved_errno;
}

// However the process was stopped, once it goes on the screen may have
// changed, and an ask in progress needs its line settings again.
void continue_by_signal(int)
{
    const int saved_errno = errno;
    cursor_tracking::note_moved();
    terminal_link::continued();
    line_settings::set_again_after_stop();
    errno = saved_errno;
}

// At exit: the terminal gets back its own colours and the input it lent, standard output's
// buffer is written out, and a failure of any standard-output write is told
// on standard error and in the exit status.
void end_run()
{
    console_rendition::reset();
    cursor_question::give_back_input();
    standard_output::flush();
    if (const std::error_code error = standard_output::error()) {
        terminal::end_console_line_on_standard_error();
        tell_standard_output_error(error);
        _exit(1);
    }
}

// Runs before `main`, with the command line as the C library passes it to
// `main`.
void start(int argc, char** argv)
{
    // A program started with no words at all (execve with an empty argv)
    // still has its name's place: no word follows it.
    _argc = std::max(argc, 1);
    hold_closed_standard_streams();
    // A write to a closed pipe, or beyond the limit of a file's size, is an
    // error to report, not the end of the run.
    // Valid signals' numbers: neither can fail.
    static_cast<void>(std::signal(SIGPIPE, SIG_IGN));
    static_cast<void>(std::signal(SIGXFSZ, SIG_IGN));
    answer_help_or_version(argc, argv);
    for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        handle(s, end_by_signal);
    for (const int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        handle(s, end_by_fault);
    handle(SIGTSTP, stop_by_signal);
    handle(SIGCONT, continue_by_signal);
    // The first of the 32 registrations that every C library has room for.
    static_cast<void>(std::atexit(end_run));
}

} // namespace

} // namespace dos

// The entry: every program linking the platform is linked with
// -Wl,--wrap=main, so the C library's start-up calls this in place of the
// program's `main`, with the command line as every C library hands it to
// `main` (the arguments of .init_array's functions are glibc's alone). The
// program's own `main` keeps whatever form it has; called with three
// arguments, a `main()` ignores them as the C library's own call would.
// The two names are the ones the linker's --wrap gives.
// NOLINTBEGIN(bugprone-reserved-identifier)
extern "C" int __real_main(int argc, char** argv, char** envp);

extern "C" int __wrap_main(int argc, char** argv, char** envp)
{
    dos::start(argc, argv);
    return __real_main(argc, argv, envp);
}
// NOLINTEND(bugprone-reserved-identifier)
