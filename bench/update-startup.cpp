// Measures how long the updater takes from process start until its window is
// mapped on screen, and the processor time it has used by then, against a
// bare Qt Widgets window with the same texts started the same way on the same
// display. Runs alternate between the two so that drift in the machine's load
// falls on both alike.
#include <xcb/xcb.h>

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

// Passed on to the measured programs, which thereby get the same DISPLAY as this one.
extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

// The limit for the window manager to get ready and, separately, for each program to show its
// window.
constexpr auto runTimeout = std::chrono::seconds(20);

// xcb hands out replies allocated with malloc, so they are released with free and not delete.
template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

// One start: from spawning to the window mapped, and the processor time of
// the process's threads at that moment.
struct Start
{
    double mappedMs = 0;
    double cpuMs = 0;
};

// The time the scheduler has run the threads of `pid` that still run, in
// milliseconds: the first field of each thread's schedstat, in nanoseconds.
double cpuMilliseconds(pid_t pid)
{
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    const auto close = [](DIR *d) { closedir(d); };
    std::unique_ptr<DIR, decltype(close)> folder(opendir(tasks.c_str()), close);
    if (!folder)
        return 0;
    double nanoseconds = 0;
    while (const dirent *entry = readdir(folder.get())) {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream schedstat(tasks + "/" + entry->d_name + "/schedstat");
        double ran = 0;
        if (schedstat >> ran)
            nanoseconds += ran;
    }
    return nanoseconds / 1e6;
}

class Display
{
public:
    Display()
    {
        connection_ = xcb_connect(nullptr, nullptr);
        // xcb_connect returns a connection object even when it fails, so the error has to be asked
        // for; a null check would miss it.
        if (xcb_connection_has_error(connection_))
            fail("cannot open the display");
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        pidAtom_ = atom("_NET_WM_PID");
        workAreaAtom_ = atom("_NET_WORKAREA");
        // Makes the server report windows created directly under the root. Without it no program's
        // window would ever be noticed.
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(connection_);
    }

    ~Display() { xcb_disconnect(connection_); }

    Display(const Display &) = delete;
    Display &operator=(const Display &) = delete;

    // openbox announces itself before it has finished starting, and a window
    // mapped in between is never managed; the work area comes once it is done.
    void waitForWindowManager()
    {
        const auto deadline = Clock::now() + runTimeout;
        while (!property(root_, workAreaAtom_, XCB_ATOM_CARDINAL)) {
            if (Clock::now() > deadline)
                fail("no window manager on the display");
            // With no descriptors to watch, this is a 10 ms sleep between two looks.
            poll(nullptr, 0, 10);
        }
    }

    // From spawning the program until a window that carries its process id
    // is mapped.
    Start timeToMapped(const std::string &program)
    {
        drainEvents();
        std::set<xcb_window_t> created;
        const auto start = Clock::now();
        pid_t pid = 0;
        char *argv[] = {const_cast<char *>(program.c_str()), nullptr};
        if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0)
            fail(("cannot start " + program).c_str());

        std::optional<Clock::time_point> mapped;
        while (!mapped) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(start + runTimeout - Clock::now());
            if (left.count() <= 0) {
                stop(pid);
                fail(("no window from " + program).c_str());
            }
            pollfd fd{xcb_get_file_descriptor(connection_), POLLIN, 0};
            poll(&fd, 1, int(left.count()));
            while (xcb_generic_event_t *event = xcb_poll_for_event(connection_)) {
                if (!mapped)
                    mapped = onEvent(event, pid, created);
                std::free(event);
            }
            if (xcb_connection_has_error(connection_))
                fail("lost the display");
        }
        const double cpu = cpuMilliseconds(pid);
        stop(pid);
        return {std::chrono::duration<double, std::milli>(*mapped - start).count(), cpu};
    }

private:
    [[noreturn]] static void fail(const char *why)
    {
        std::fprintf(stderr, "update-startup: %s\n", why);
        std::exit(1);
    }

    // Creates the atom if the server does not know it yet, so the names can be looked up before a
    // window manager has used them. Waits for the server's reply.
    xcb_atom_t atom(const char *name)
    {
        Reply<xcb_intern_atom_reply_t> reply(
            xcb_intern_atom_reply(
                connection_, xcb_intern_atom(connection_, 0, uint16_t(std::strlen(name)), name), nullptr),
            &std::free);
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    // Reads the first 32-bit value of a property. Nothing is returned when the property is
    // missing, has another type or is shorter than four bytes. For the work area only its presence
    // matters.
    std::optional<uint32_t> property(xcb_window_t window, xcb_atom_t name, xcb_atom_t type)
    {
        Reply<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(connection_, xcb_get_property(connection_, 0, window, name, type, 0, 1),
                                   nullptr),
            &std::free);
        if (!reply || reply->type != type || xcb_get_property_value_length(reply.get()) < 4)
            return std::nullopt;
        return *static_cast<const uint32_t *>(xcb_get_property_value(reply.get()));
    }

    // Selects map events on new top-level windows and returns the time once one of them is mapped
    // and carries the given process id. Other events return nothing.
    std::optional<Clock::time_point> onEvent(const xcb_generic_event_t *event, pid_t pid,
                                             std::set<xcb_window_t> &created)
    {
        // The top bit only tells that another client sent the event; masking it off leaves the
        // type.
        switch (event->response_type & 0x7f) {
        case XCB_CREATE_NOTIFY: {
            // A new top-level window: watch it for its own map.
            const auto *e = reinterpret_cast<const xcb_create_notify_event_t *>(event);
            if (e->parent != root_)
                break;
            // A window manager may move the window into a frame before mapping it, and the root
            // then no longer hears of the map. Listening on the window itself works either way.
            // Frames land in the set too, but fail the process id test.
            const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
            xcb_change_window_attributes(connection_, e->window, XCB_CW_EVENT_MASK, &mask);
            xcb_flush(connection_);
            created.insert(e->window);
            break;
        }
        case XCB_MAP_NOTIFY: {
            const auto *e = reinterpret_cast<const xcb_map_notify_event_t *>(event);
            // The same map may be reported through the root as well; event equal to window picks
            // the window's own report. The property comes last because it costs a round trip to
            // the server, and a missing one compares unequal.
            if (e->event == e->window && created.count(e->window) &&
                property(e->window, pidAtom_, XCB_ATOM_CARDINAL) == uint32_t(pid))
                return Clock::now();
            break;
        }
        default:
            break;
        }
        return std::nullopt;
    }

    void drainEvents()
    {
        xcb_flush(connection_);
        while (xcb_generic_event_t *event = xcb_poll_for_event(connection_))
            std::free(event);
    }

    static void stop(pid_t pid)
    {
        kill(pid, SIGTERM);
        // Waiting collects the exit status, so no zombies pile up over the runs.
        waitpid(pid, nullptr, 0);
    }

    xcb_connection_t *connection_;
    xcb_window_t root_;
    xcb_atom_t pidAtom_;
    xcb_atom_t workAreaAtom_;
};

// Needs at least one value, which the lower bound on runs in main ensures.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char *argv[])
{
    int runs = 21;
    if (argc == 3 && std::strcmp(argv[1], "--runs") == 0)
        runs = std::atoi(argv[2]);
    if (runs < 5 || (argc != 1 && argc != 3)) {
        std::fprintf(stderr, "usage: update-startup [--runs N]   (N >= 5, default 21)\n");
        return 2;
    }

    const std::string programs[] = {BASELINE_BINARY, UPDATE_BINARY};
    Display display;
    display.waitForWindowManager();

    // One start of each first, so that both find the libraries and fonts in
    // the page cache.
    for (const std::string &program : programs)
        display.timeToMapped(program);

    std::vector<double> times[2];
    std::vector<double> cpu[2];
    for (int round = 0; round < runs; ++round) {
        for (int i = 0; i < 2; ++i) {
            const int which = (round + i) % 2;
            const Start measured = display.timeToMapped(programs[which]);
            times[which].push_back(measured.mappedMs);
            cpu[which].push_back(measured.cpuMs);
        }
    }

    auto print = [](const char *what, const std::vector<double> &v) {
        const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
        std::printf("  %-44s median %7.1f ms  (%.1f .. %.1f)\n", what, median(v), *lo, *hi);
    };
    std::printf("update start-up: process start to window mapped, %d runs each\n", runs);
    print("baseline (bare Qt Widgets, the same texts)", times[0]);
    print("update", times[1]);
    std::printf("processor time of the process by then\n");
    print("baseline", cpu[0]);
    print("update", cpu[1]);
    std::printf("  ratio update/baseline %.2f (aim: 1.05 or less), processor time %.2f\n",
                median(times[1]) / median(times[0]), median(cpu[1]) / median(cpu[0]));
    return 0;
}
