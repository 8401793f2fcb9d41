#include "cli/password.h"

#include "cli/command.h"

#include <openssl/crypto.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace keyvale::cli {

namespace {

// Longer than any password anyone types; stops a descriptor that never ends a line.
constexpr std::size_t kMaxPasswordBytes = 4096;

std::string readLine(int fd, const std::string& from) {
    std::string line;
    // Room for the longest password at once: growing would leave copies behind.
    line.reserve(kMaxPasswordBytes);
    for (;;) {
        char c = 0;
        const ssize_t n = ::read(fd, &c, 1);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            wipe(line);
            throw Exit(kExitUsageOrIo,
                       "cannot read the password from " + from + ": " + std::strerror(err));
        }
        // CR LF leaves its LF unread; nothing after the first line is used.
        if (n == 0 || c == '\n' || c == '\r') break;
        if (line.size() == kMaxPasswordBytes) {
            wipe(line);
            throw Exit(kExitUsageOrIo, "the password from " + from + " is too long");
        }
        line += c;
    }
    return line;
}

// The terminal's settings while echo is off, put back if a signal ends the run.
int g_ttyFd = -1;
termios g_saved{};

extern "C" void restoreTerminalAndDie(int sig) {
    ::tcsetattr(g_ttyFd, TCSAFLUSH, &g_saved);
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Echo off on the terminal for its lifetime; the settings and the signal
// handlers as they were afterwards, however the reading ends.
class EchoOff {
public:
    EchoOff(int tty, const termios& saved) : tty_(tty), saved_(saved) {
        g_ttyFd = tty;
        g_saved = saved;
        struct sigaction restore {};
        restore.sa_handler = restoreTerminalAndDie;
        for (std::size_t i = 0; i < std::size(kSignals); ++i)
            ::sigaction(kSignals[i], &restore, &previous_[i]);
        termios quiet = saved;
        quiet.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHONL));
        quiet.c_lflag |= ICANON;
        ::tcsetattr(tty, TCSAFLUSH, &quiet);
    }
    ~EchoOff() {
        ::tcsetattr(tty_, TCSAFLUSH, &saved_);
        for (std::size_t i = 0; i < std::size(kSignals); ++i)
            ::sigaction(kSignals[i], &previous_[i], nullptr);
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    int tty_;
    termios saved_;
    struct sigaction previous_[std::size(kSignals)] = {};
};

} // namespace

void wipe(std::string& secret) {
    OPENSSL_cleanse(secret.data(), secret.size());
    secret.clear();
}

std::string readPasswordFromFd(int fd) {
    return readLine(fd, "descriptor " + std::to_string(fd));
}

std::string readPasswordFromTerminal(const char* prompt) {
    const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios saved{};
    if (tty < 0 || ::tcgetattr(tty, &saved) != 0) {
        if (tty >= 0) ::close(tty);
        throw Exit(kExitUsageOrIo, "no terminal to ask for the password on (use --password-fd N)");
    }
    std::string password;
    try {
        const EchoOff quiet(tty, saved);
        // The prompt comes only once echo is off, so nothing typed after it shows.
        std::fputs(prompt, stderr);
        std::fflush(stderr);
        password = readLine(tty, "the terminal");
    } catch (...) {
        ::close(tty);
        throw;
    }
    ::close(tty);
    std::fputc('\n', stderr); // the Enter that was not echoed
    return password;
}

} // namespace keyvale::cli
