#include "terminal_description.h"

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// Last and alone: term.h defines a macro for every capability name
// (`columns`, `lines`, ...), which would rename whatever follows it.
#include <term.h>

namespace dos::terminal_description {

namespace {

// The largest description that the library reads.
constexpr off_t largest_description = 32768;

// The directories the library looks in for a description, in its order:
// the one TERMINFO names, ~/.terminfo, those TERMINFO_DIRS lists (an empty
// entry standing for the system's) and the system's.
std::vector<std::string> database_directories()
{
    const std::string_view system[] = {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"};
    std::vector<std::string> directories;
    if (const char* named = std::getenv("TERMINFO"); named && *named)
        directories.emplace_back(named);
    if (const char* home = std::getenv("HOME"); home && *home)
        directories.push_back(std::string(home) + "/.terminfo");
    if (const char* listed = std::getenv("TERMINFO_DIRS")) {
        const std::string_view list = listed;
        for (std::size_t at = 0; at <= list.size();) {
            const std::size_t end = std::min(list.find(':', at), list.size());
            if (end == at)
                directories.insert(directories.end(), std::begin(system), std::end(system));
            else
                directories.emplace_back(list.substr(at, end - at));
            at = end + 1;
        }
    }
    directories.insert(directories.end(), std::begin(system), std::end(system));
    return directories;
}

// Whether the description the library would read for `term` is safe to
// read: a FIFO, a device (a link to /dev/tty) or a file larger than any
// description would hold the run in the library's open or read, or take
// the user's keys.
bool safe_to_read(const char* term)
{
    for (const std::string& directory : database_directories()) {
        const std::string path = directory + '/' + term[0] + '/' + term;
        struct stat st {};
        if (stat(path.c_str(), &st) == 0)
            return S_ISREG(st.st_mode) && st.st_size <= largest_description;
    }
    return true;
}

// The library tells what it finds wrong in a description (corrupt data) on
// standard error, which is the screen; while it reads, that goes nowhere.
class QuietStandardError {
public:
    // Nothing else is tried where a dup2 fails: before the read, the
    // library's complaint shows; after it, standard error stays on
    // /dev/null. A close only lets go of a copy.
    QuietStandardError() : saved_(fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1))
    {
        const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && nowhere >= 0)
            static_cast<void>(dup2(nowhere, STDERR_FILENO));
        if (nowhere >= 0)
            static_cast<void>(::close(nowhere));
    }
    ~QuietStandardError()
    {
        if (saved_ >= 0) {
            static_cast<void>(dup2(saved_, STDERR_FILENO));
            static_cast<void>(::close(saved_));
        }
    }
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;

private:
    int saved_;
};

} // namespace

console::Description describe(const char* term)
{
    // Read once: the console and the cursor question both ask.
    static std::string last_term;
    static std::optional<console::Description> last;
    if (last && term != nullptr && last_term == term)
        return *last;
    if (term == nullptr || *term == '\0' || !safe_to_read(term))
        return {};
    // setupterm gives 0 on success. No file descriptor: the description is
    // all that is wanted, not the terminal's size or modes. The status keeps
    // ncurses from printing an error and ending the process where the type
    // is unknown.
    int status = 0;
    {
        const QuietStandardError quiet;
        if (setupterm(term, -1, &status) != 0)
            return {};
    }
    console::Description description;
    description.back_colour_erase = tigetflag("bce") == 1;
    // Negative where the description has no such number.
    if (const int colours = tigetnum("colors"); colours >= 0)
        description.colours = colours;
    // A string capability the description lacks is null, or -1 cast to a
    // pointer where the name is no string capability.
    const char* const report = tigetstr(const_cast<char*>("u6"));
    if (report != nullptr && report != reinterpret_cast<char*>(-1))
        description.report_counting = std::string_view(report).find("%i") != std::string_view::npos
                                          ? console::Counting::from_one
                                          : console::Counting::from_zero;
    del_curterm(cur_term);
    last_term = term;
    last = description;
    return description;
}

} // namespace dos::terminal_description
