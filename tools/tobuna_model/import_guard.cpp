// The Open Asset Import Library's import run in a child process, so that a
// damaged file cannot take the tool down with it: the child has limits on
// its processor time and memory and the parent a deadline on the wall
// clock, and a crash, an abort, an endless loop or a run on memory becomes
// one line naming the file and the format, with nothing written. The child
// hands the model back as a model image (model_image.cpp) through a pipe.
#include "model_prepare.h"
#include "stop_signal.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <initializer_list>
#include <new>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Under AddressSanitizer, whose shadow memory takes terabytes of address
// space, the address-space limit cannot be used; the parent's watch of the
// child's resident size bounds its memory instead.
#if defined(__SANITIZE_ADDRESS__)
#define IMPORT_ADDRESS_LIMIT 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define IMPORT_ADDRESS_LIMIT 0
#endif
#endif
#ifndef IMPORT_ADDRESS_LIMIT
#define IMPORT_ADDRESS_LIMIT 1
#endif

namespace {

// How the child ends besides a signal.
enum {
    CHILD_OK = 0,       // the image follows on the pipe
    CHILD_REFUSED = 1,  // it printed why
    CHILD_OUT_OF_MEMORY = 3,
};

// How often the parent looks at the child: milliseconds.
constexpr int WATCH_MS = 20;

// The signals a crash ends the child with: their default action, not the
// handlers the tool (or a sanitizer) installed, so that the parent sees them.
constexpr int crash_signals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS};

double wall_seconds()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

// The child's resident size in MiB; 0 when it cannot be read.
long resident_mib(pid_t pid)
{
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/statm", (int)pid);
    FILE *file = fopen(path, "r");
    if (!file)
        return 0;
    long pages_total = 0, pages_resident = 0;
    int got = fscanf(file, "%ld %ld", &pages_total, &pages_resident);
    fclose(file);
    return got == 2 ? pages_resident * (sysconf(_SC_PAGESIZE) / 1024) / 1024 : 0;
}

bool write_all(int fd, const std::string &bytes)
{
    for (size_t done = 0; done < bytes.size();) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += (size_t)n;
    }
    return true;
}

// The child: limits, the import, the model image on the pipe.
[[noreturn]] void run_child(int out, const char *path, const ImportLimits &limits)
{
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGXCPU})
        signal(s, SIG_DFL);
    for (int s : crash_signals)
        signal(s, SIG_DFL);
    rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
    rlimit cpu{(rlim_t)limits.seconds, (rlim_t)limits.seconds + 1};
    setrlimit(RLIMIT_CPU, &cpu);
    if (IMPORT_ADDRESS_LIMIT) {
        rlim_t bytes = (rlim_t)limits.memory_mib << 20;
        rlimit space{bytes, bytes};
        setrlimit(RLIMIT_AS, &space);
    }
    int status = CHILD_REFUSED;
    try {
        Model model{};
        ImportFiles files;
        if (assimp_load(&model, path, &files) == 0) {
            std::string image;
            model_image_write(&model, files.opened, &image);
            status = write_all(out, image) ? CHILD_OK : CHILD_REFUSED;
        }
    } catch (const std::bad_alloc &) {
        status = CHILD_OUT_OF_MEMORY;
    }
    fflush(stderr);
    _exit(status);  // the model's memory goes with the process
}

// A signal's name, "SIGSEGV".
std::string signal_name(int number)
{
    const char *abbreviation = sigabbrev_np(number);
    return abbreviation ? std::string("SIG") + abbreviation : "signal " + std::to_string(number);
}

}  // namespace

int import_isolated(Model *model, const char *path, const ImportLimits &limits,
                    std::vector<std::string> *files)
{
    *model = Model{};
    std::string format = assimp_format_of(path);
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        fprintf(stderr, "%s: cannot start the import: %s\n", path, strerror(errno));
        return -1;
    }
    fflush(stdout);
    fflush(stderr);
    pid_t child = fork();
    if (child < 0) {
        fprintf(stderr, "%s: cannot start the import: %s\n", path, strerror(errno));
        close(ends[0]);
        close(ends[1]);
        return -1;
    }
    if (child == 0) {
        close(ends[0]);
        run_child(ends[1], path, limits);
    }
    close(ends[1]);

    // The image as it comes, the child watched until it closes the pipe.
    const double deadline = wall_seconds() + 2.0 * limits.seconds + 1.0;
    std::string image;
    const char *stopped = nullptr;  // why the parent ended the child
    for (;;) {
        if (stop_signal) {
            stopped = "signal";
            break;
        }
        double left = deadline - wall_seconds();
        if (left <= 0.0) {
            stopped = "time";
            break;
        }
        if (resident_mib(child) > limits.memory_mib) {
            stopped = "memory";
            break;
        }
        pollfd in{ends[0], POLLIN, 0};
        int ready = poll(&in, 1, left * 1000.0 < WATCH_MS ? (int)(left * 1000.0) + 1 : WATCH_MS);
        if (ready <= 0)
            continue;
        char buffer[65536];
        ssize_t n = read(ends[0], buffer, sizeof buffer);
        if (n > 0)
            image.append(buffer, (size_t)n);
        else if (n == 0 || (errno != EINTR && errno != EAGAIN))
            break;
    }
    close(ends[0]);
    int status = 0;
    pid_t ended = 0;
    while (!stopped && (ended = waitpid(child, &status, WNOHANG)) == 0) {
        if (stop_signal)
            stopped = "signal";
        else if (wall_seconds() > deadline)
            stopped = "time";
        else
            usleep(WATCH_MS * 1000);
    }
    if (stopped) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }

    const char *head = path;
    if (stopped && strcmp(stopped, "signal") == 0)
        return -1;
    bool memory = (stopped && strcmp(stopped, "memory") == 0) ||
                  (!stopped && WIFEXITED(status) && WEXITSTATUS(status) == CHILD_OUT_OF_MEMORY);
    if (memory) {
        fprintf(stderr,
                "%s: the %s importer needed more than %ld MiB of memory reading it and was "
                "stopped: the file is damaged, or needs more (--import-memory)\n",
                head, format.c_str(), limits.memory_mib);
        return -1;
    }
    bool cpu = !stopped && WIFSIGNALED(status) &&
               (WTERMSIG(status) == SIGXCPU || WTERMSIG(status) == SIGKILL);
    if (cpu || stopped) {
        fprintf(stderr,
                "%s: the %s importer did not finish reading it within %d s and was stopped: the "
                "file is damaged (it may have sent the importer round for ever), or needs more "
                "time (--import-seconds)\n",
                head, format.c_str(), limits.seconds);
        return -1;
    }
    if (WIFSIGNALED(status)) {
        fprintf(stderr,
                "%s: the %s importer crashed (%s) reading it: the file is damaged or a variant "
                "it cannot read\n",
                head, format.c_str(), signal_name(WTERMSIG(status)).c_str());
        return -1;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != CHILD_OK)
        return -1;  // the child said why
    if (model_image_read(model, files, image) != 0) {
        fprintf(stderr, "%s: the import's model came back damaged (%zu bytes)\n", head,
                image.size());
        return -1;
    }
    return 0;
}
