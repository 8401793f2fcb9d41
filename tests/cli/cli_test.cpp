// The built keyvale-cli, run as a user runs it.
#include "cardstore/cardfile.h"
#include "cardstore/cardlock.h"
#include "cardstore/cardtext.h"
#include "cardstore/strongfile.h"
#include "fileutil/lines.h"
#include "tests/support/cardlines.h"
#include "tests/support/files.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <optional>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

// Declared so that posix_spawn can hand the test's own environment to the CLI.
extern char** environ;

namespace keyvale {
namespace {

using test::readFile;

// The same message is expected for a wrong password (exit 2) and for text that decrypts but does
// not read (exit 3). The two cases are told apart only by the status.
const std::string kMessage = "Неверный пароль или файл повреждён\n";
// The space and the Cyrillic letters make any trimming, splitting or byte-handling slip produce a
// different password.
const std::string kPassword = "пароль 1";

// status holds the exit code, 128 plus the signal number when the process was killed, or -1 until
// it is set.
struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// A section of the tree with rows, for a table the commands can show.
tkart section(std::int32_t id, std::int32_t parent, std::string name) {
    // Every section gets one row and two lines of notes, and even ids are marked expanded, so each
    // command has rows, notes and both expanded states to carry.
    return {.parent = parent,
            .id = id,
            .name = std::move(name),
            .rows = {{"Логин", "ivan", 1}},
            .notes = "a\nb\n",
            .expanded = id % 2 == 0};
}

class Cli : public testing::Test {
protected:
    // Sections 1 and 4 are top level, 2 sits under 1, 6 under 4, and 7 under 6. Section 3's parent
    // 5 stands later, and 5 hangs under 3, so both are hidden. That gives five shown sections and
    // two outside the tree, which the ls and export checks count on.
    void SetUp() override {
        table = {section(1, 0, "Почта"), section(2, 1, "Работа"),      section(3, 5, "Скрытый"),
                 section(4, 0, "Банк"),  section(5, 3, "Под скрытым"), section(6, 4, "Карта"),
                 section(7, 6, "PIN")};
        // The file is written with deriveKeyTable, so it starts in the legacy format that the
        // passwd tests convert from.
        writeCardFile(good, buildCardText(table), deriveKeyTable(kPassword));
    }

    // Runs keyvale-cli in a session of its own (so without a terminal), with
    // `passwordInput` readable on descriptor 3.
    Outcome run(const std::vector<std::string>& args,
                const std::optional<std::string>& passwordInput = kPassword + "\n",
                const std::optional<std::string>& standardInput = std::nullopt) {
        // O_CLOEXEC keeps these descriptors out of the child; only the copy placed on 3 by adddup2
        // survives exec. The password is written before the spawn, and the pipe's buffer holds it
        // without blocking.
        int pw[2];
        if (::pipe2(pw, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        // Without passwordInput, descriptor 3 is never set up, which the "not open" usage case
        // relies on.
        if (passwordInput && ::write(pw[1], passwordInput->data(), passwordInput->size()) < 0)
            throw std::runtime_error("write");
        const std::string out = dir.file("stdout");
        const std::string err = dir.file("stderr");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const std::string in = dir.file("stdin");
        // Standard input comes from a file unless stdinIsPipe asks for a pipe.
        if (standardInput && !stdinIsPipe) test::writeFile(in, *standardInput);
        int inPipe[2] = {-1, -1};
        if (standardInput && stdinIsPipe) {
            // Small enough for the pipe's buffer: written whole before the start.
            if (::pipe2(inPipe, O_CLOEXEC) != 0 ||
                ::write(inPipe[1], standardInput->data(), standardInput->size()) < 0)
                throw std::runtime_error("pipe");
            ::close(inPipe[1]);
            posix_spawn_file_actions_adddup2(&actions, inPipe[0], 0);
        } else {
            // With no input given, the child reads /dev/null and never waits on the test's own
            // standard input.
            posix_spawn_file_actions_addopen(&actions, 0, standardInput ? in.c_str() : "/dev/null",
                                             O_RDONLY, 0);
        }
        // Output goes to files and is read after exit, so a large output cannot fill a pipe and
        // stall the child while the test waits.
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        if (passwordInput) posix_spawn_file_actions_adddup2(&actions, pw[0], 3);
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        // A new session has no controlling terminal, so a command that would prompt must fail
        // instead. The "no terminal to ask on" case depends on this.
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
        std::vector<std::string> argv{"keyvale-cli"};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> cargv;
        for (auto& a : argv)
            cargv.push_back(a.data());
        cargv.push_back(nullptr);
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, KEYVALE_CLI, &actions, &attr, cargv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
        ::close(pw[0]);
        ::close(pw[1]);
        if (inPipe[0] >= 0) ::close(inPipe[0]);
        if (spawned != 0) throw std::runtime_error("cannot start " KEYVALE_CLI);
        int wstatus = 0;
        ::waitpid(pid, &wstatus, 0);
        Outcome r;
        // A signal becomes 128 plus its number, as shells report it, so a crash never passes as a
        // normal exit code.
        r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
        r.out = readFile(out);
        r.err = readFile(err);
        return r;
    }

    // Puts the option before the command, the order most tests use. Other orders are tried through
    // run directly.
    Outcome withFd(const std::string& command, const std::string& path,
                   const std::optional<std::string>& passwordInput = kPassword + "\n") {
        return run({"--password-fd", "3", command, path}, passwordInput);
    }

    // Standard input comes through a pipe instead of a file, as from gpg -d.
    bool stdinIsPipe = false;
    test::TempDir dir;
    karts_t table;
    // Declared after dir because its initializer calls dir.file. Members initialize in declaration
    // order, so moving it above dir would use an unbuilt TempDir.
    const std::string good = dir.file("my.kvn");
};

TEST_F(Cli, CatPrintsTheCardTextAsTheReaderGetsIt) {
    const Outcome r = withFd("cat", good);
    EXPECT_EQ(r.status, 0) << r.err;
    // cat prints the built text lines joined with newlines, the same text that write accepts back.
    EXPECT_EQ(r.out, joinLines(buildCardText(table)));
    EXPECT_EQ(r.err, "");
}

TEST_F(Cli, LsPrintsTheShownTreeInTreeOrder) {
    const Outcome r = withFd("ls", good);
    EXPECT_EQ(r.status, 0) << r.err;
    // Two spaces per depth, in tree order. Sections 3 and 5 are absent because their parent chain
    // never reaches the top.
    EXPECT_EQ(r.out, "Почта\n  Работа\nБанк\n  Карта\n    PIN\n");
    EXPECT_EQ(r.err, "");
}

TEST_F(Cli, PasswordIsTheFirstLineOfTheDescriptor) {
    // A newline, CRLF, a lone CR, or extra lines after the first all end the password. Only the
    // first line counts.
    for (const std::string& input :
         {kPassword, kPassword + "\r\n", kPassword + "\nsomething else\n", kPassword + "\r",
          kPassword + "\rsomething else\n"}) {
        const Outcome r = withFd("ls", good, input);
        EXPECT_EQ(r.status, 0) << testing::PrintToString(input) << r.err;
    }
    // The option is accepted after the command and the file too, in the = form.
    EXPECT_EQ(run({"ls", good, "--password-fd=3"}).status, 0) << "the option may stand anywhere";
}

TEST_F(Cli, WrongPasswordExitsWithTwo) {
    // Missing " 1", a trailing space and a leading space must each fail, which shows the password
    // is taken byte for byte with no trimming.
    for (const char* input : {"пароль\n", "пароль 1 \n", " пароль 1\n"}) {
        for (const char* command : {"cat", "ls"}) {
            const Outcome r = withFd(command, good, input);
            EXPECT_EQ(r.status, 2) << command << " " << input;
            EXPECT_EQ(r.err, kMessage);
            EXPECT_EQ(r.out, "");
        }
    }
}

TEST_F(Cli, TextThatPassesTheCheckButDoesNotReadExitsWithThree) {
    const std::string damaged = dir.file("damaged.kvn");
    // The text is encrypted under the right key, so it passes the password check and fails only
    // when the card text is parsed, which gives status 3 rather than 2.
    const std::vector<std::string> text{"1", "s", "7", "0", "0", "0"}; // id line without a colon
    writeCardFile(damaged, text, deriveKeyTable(kPassword));

    const Outcome ls = withFd("ls", damaged);
    EXPECT_EQ(ls.status, 3);
    EXPECT_EQ(ls.err, kMessage);
    EXPECT_EQ(ls.out, "");

    const Outcome cat = withFd("cat", damaged);
    EXPECT_EQ(cat.status, 3);
    EXPECT_EQ(cat.err, kMessage);
    // Unlike ls, cat prints the decrypted text before it reports the parse failure.
    EXPECT_EQ(cat.out, joinLines(text)) << "cat still shows what it read";
}

TEST_F(Cli, UnreadableFilesExitWithOneNamingTheFile) {
    const std::string missing = dir.file("missing.kvn");
    const std::string partial = dir.file("partial.kvn");
    // A short file of junk must fail with status 1 naming the path, like a missing one, and not
    // with the password message.
    std::ofstream(partial, std::ios::binary) << std::string(13, 'x');
    for (const std::string& path : {missing, partial}) {
        for (const char* command : {"cat", "ls"}) {
            const Outcome r = withFd(command, path);
            EXPECT_EQ(r.status, 1) << path;
            EXPECT_EQ(r.err.rfind("keyvale-cli: " + path + ": ", 0), 0u) << r.err;
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "one line: " << r.err;
            EXPECT_EQ(r.out, "");
        }
    }
}

// Every usage mistake must give status 1 and exactly one stderr line prefixed with the program
// name. Cases without input leave descriptor 3 closed, and the session has no terminal to ask on.
TEST_F(Cli, UsageMistakesExitWithOneAndALine) {
    const struct {
        std::vector<std::string> args;
        std::optional<std::string> input;
    } cases[] = {
        {{}, std::nullopt},
        {{"--password-fd", "3"}, std::nullopt},
        {{"--password-fd", "3", "rm", good}, std::nullopt},
        {{"--password-fd", "3", "ls"}, std::nullopt},
        {{"--password-fd", "3", "ls", good, good}, std::nullopt},
        {{"--password-fd"}, std::nullopt},
        {{"--password-fd", "three", "ls", good}, std::nullopt},
        {{"--password-fd", "-1", "ls", good}, std::nullopt},
        {{"--password-fd", "7", "ls", good}, std::nullopt}, // not open
        {{"--password-fd", "3", "ls", good}, "\n"},         // empty password
        {{"--password-fd", "3", "ls", good}, ""},           // nothing at all
        {{"ls", good}, std::nullopt},                       // no terminal to ask on
        {{"--verbose", "ls", good}, std::nullopt},
    };
    for (const auto& c : cases) {
        const Outcome r = run(c.args, c.input);
        EXPECT_EQ(r.status, 1) << testing::PrintToString(c.args);
        EXPECT_EQ(r.err.rfind("keyvale-cli: ", 0), 0u) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "one line: " << r.err;
        EXPECT_EQ(r.out, "");
    }
}

// Each form that carries a password-like value on the command line is refused with status 1, and
// the value must not show up in the error text.
TEST_F(Cli, PasswordOptionsOnTheCommandLineAreRefusedWithoutEchoingTheValue) {
    for (const auto& args : {std::vector<std::string>{"--password=hunter2", "ls", good},
                             std::vector<std::string>{"--password-fd", "hunter2", "ls", good},
                             std::vector<std::string>{"--password-fd=hunter2", "ls", good}}) {
        const Outcome r = run(args, std::nullopt);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err.find("hunter2"), std::string::npos) << r.err;
    }
}

// Help goes to standard output with status 0, not to stderr as an error.
TEST_F(Cli, HelpPrintsUsage) {
    const Outcome r = run({"--help"}, std::nullopt);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("Usage: keyvale-cli"), std::string::npos);
    EXPECT_NE(r.out.find("--password-fd"), std::string::npos);
    EXPECT_EQ(r.err, "");
}

// Reads what the terminal shows until `done` holds or the terminal closes.
std::string readTerminalUntil(int master, const std::function<bool(const std::string&)>& done) {
    // A single 20-second deadline covers the whole wait, and each poll uses only the time left.
    // The loop ends when done holds, when time runs out, when poll fails, or when read returns no
    // data. Whatever has arrived is returned.
    std::string seen;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done(seen)) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{master, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
        char buf[256];
        const ssize_t n = ::read(master, buf, sizeof buf);
        if (n <= 0) break; // the other side has closed
        seen.append(buf, static_cast<std::size_t>(n));
    }
    return seen;
}

TEST_F(Cli, AsksOnTheTerminalWithoutEcho) {
    int master = -1;
    // forkpty gives the child a terminal of its own as its controlling terminal, so keyvale-cli
    // can prompt on it. Its stdin, stdout and stderr are that terminal.
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::execl(KEYVALE_CLI, "keyvale-cli", "ls", good.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    const std::string prompt = readTerminalUntil(
        master, [](const std::string& s) { return s.find("Password: ") != std::string::npos; });
    EXPECT_NE(prompt.find("Password: "), std::string::npos) << prompt;
    termios t{};
    // The master side reports the terminal's settings, so the test can see the echo flag that the
    // child set.
    ASSERT_EQ(::tcgetattr(master, &t), 0);
    EXPECT_EQ(t.c_lflag & ECHO, 0u) << "echo is off while the password is typed";

    const std::string typed = kPassword + "\n";
    ASSERT_EQ(::write(master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    // The predicate never holds, so this reads until the child closes the terminal or the deadline
    // passes, collecting everything ls printed.
    const std::string rest = readTerminalUntil(master, [](const std::string&) { return false; });
    ::close(master);
    int wstatus = 0;
    ::waitpid(pid, &wstatus, 0);
    ASSERT_TRUE(WIFEXITED(wstatus));
    EXPECT_EQ(WEXITSTATUS(wstatus), 0) << rest;
    EXPECT_NE(rest.find("Почта"), std::string::npos) << rest;
    // Neither the prompt nor the output may contain the password, which holds only if echo stayed
    // off while it was typed.
    EXPECT_EQ((prompt + rest).find(kPassword), std::string::npos) << "the password is never shown";
}

TEST_F(Cli, WriteSavesTheTextSoThatCatGivesItBack) {
    // Adding a row changes the text, so cat after write shows whether the new text, and not the
    // old, was saved.
    karts_t edited = table;
    edited[0].rows.push_back({"Пароль", "секрет", 1});
    const std::string text = joinLines(buildCardText(edited));
    const std::string before = readFile(good);

    const Outcome w = run({"--password-fd", "3", "write", good}, kPassword + "\n", text);
    ASSERT_EQ(w.status, 0) << w.err;
    // Reading back with cat checks that write and cat agree on the text format in both directions.
    EXPECT_EQ(withFd("cat", good).out, text);
    // The old file went into the first archive of the ring, as at the program's exit.
    EXPECT_TRUE(std::filesystem::exists(dir.file("lb1.zip")));
    EXPECT_NE(readFile(good), before);

    // A new card file is created under the password given.
    const std::string fresh = dir.file("new.kvn");
    // A missing card file is created under whatever password is given, here one that differs from
    // the fixture's.
    ASSERT_EQ(run({"--password-fd", "3", "write", fresh}, "другой\n", text).status, 0);
    EXPECT_EQ(run({"--password-fd", "3", "cat", fresh}, "другой\n").out, text);
}

// Each refusal must leave the card file byte-identical and create no archive. Rotating the ring is
// part of saving, so no archive may appear when nothing is saved.
TEST_F(Cli, WriteRefusesAndWritesNothing) {
    const std::string text = joinLines(buildCardText(table));
    const std::string before = readFile(good);
    struct Case {
        const char* what;
        std::string password;
        std::string input;
        int status;
    };
    const Case cases[] = {
        {"a wrong password for an existing file", "не тот\n", text, 2},
        {"text the reader rejects", kPassword + "\n", "1\nname\n7\n", 3},
        {"an empty password", "\n", text, 1},
        {"no text at all, which would have saved an empty table", kPassword + "\n", "", 1},
    };
    for (const Case& c : cases) {
        const Outcome r = run({"--password-fd", "3", "write", good}, c.password, c.input);
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.err;
        EXPECT_EQ(readFile(good), before) << c.what;
        EXPECT_FALSE(std::filesystem::exists(dir.file("lb1.zip"))) << c.what;
    }
    const std::string fresh = dir.file("new.kvn");
    // Text the reader rejects does not create a new file either.
    EXPECT_EQ(run({"--password-fd", "3", "write", fresh}, kPassword + "\n", "2\nx\n").status, 3);
    EXPECT_FALSE(std::filesystem::exists(fresh));
}

// The window holds its card file locked; a write would be overwritten at its
// exit, so write refuses. A lock left by a run that died is taken over.
TEST_F(Cli, WriteRefusesACardFileHeldOpenElsewhere) {
    karts_t edited = table;
    edited[0].name = "Изменено";
    const std::string text = joinLines(buildCardText(edited));
    const std::string before = readFile(good);
    {
        // The test process takes the lock itself before running write. Holding it throughout this
        // block covers the direct path, the symlink and the read-only cat.
        CardLock held(cardLockPath(good));
        ASSERT_TRUE(held.tryLock());
        const Outcome r = run({"--password-fd", "3", "write", good}, kPassword + "\n", text);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("Файл уже открыт в другой копии Keyvale"), std::string::npos) << r.err;
        EXPECT_EQ(readFile(good), before);
        EXPECT_FALSE(std::filesystem::exists(dir.file("lb1.zip")));
        // The same file by another name is the same card file.
        const std::string alias = dir.file("alias.kvn");
        // The symlink names the same file, so write must detect the same lock through it.
        ASSERT_EQ(::symlink(good.c_str(), alias.c_str()), 0);
        EXPECT_EQ(run({"--password-fd", "3", "write", alias}, kPassword + "\n", text).status, 1);
        // Reading is not writing.
        EXPECT_EQ(withFd("cat", good).status, 0);
    }

    // A lock whose process is gone.
    const pid_t dead = ::fork();
    // The child exits at once, and after waitpid no live process has its pid, so the lock written
    // next looks abandoned.
    if (dead == 0) ::_exit(0);
    ::waitpid(dead, nullptr, 0);
    // The lock file is written with the dead pid on its first line, followed by the other lines of
    // its layout.
    test::writeFile(cardLockPath(good), std::to_string(dead) + "\nkeyvale\n\n");
    const Outcome r = run({"--password-fd", "3", "write", good}, kPassword + "\n", text);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(withFd("cat", good).out, text);
    EXPECT_FALSE(std::filesystem::exists(cardLockPath(good))) << "released at the end";
}

// A crash must not write the key to disk: the core size limit is zero while
// the command runs (here it waits for the password).
TEST_F(Cli, RunsWithoutCoreDumps) {
    // The command must lower a limit it was given, not merely inherit a zero.
    struct rlimit saved {};
    // The test first raises its own core limit so the child inherits a nonzero one. If infinity is
    // not allowed, it raises the soft limit to the hard limit. If the limit is still zero, the
    // test cannot tell lowering from inheriting and skips.
    ASSERT_EQ(::getrlimit(RLIMIT_CORE, &saved), 0);
    struct rlimit raised = saved;
    raised.rlim_cur = raised.rlim_max = RLIM_INFINITY;
    if (::setrlimit(RLIMIT_CORE, &raised) != 0) {
        raised.rlim_cur = saved.rlim_max;
        ::setrlimit(RLIMIT_CORE, &raised);
    }
    struct rlimit given {};
    ::getrlimit(RLIMIT_CORE, &given);
    if (given.rlim_cur == 0) GTEST_SKIP() << "core dumps cannot be allowed here";
    // Nothing is written into the pipe yet, so the child blocks reading the password and stays
    // alive while its limits are inspected.
    int pw[2];
    ASSERT_EQ(::pipe2(pw, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pw[0], 3);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const char* argv[] = {"keyvale-cli", "--password-fd", "3", "ls", good.c_str(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, KEYVALE_CLI, &actions, nullptr, const_cast<char**>(argv), environ),
              0);
    posix_spawn_file_actions_destroy(&actions);
    ::setrlimit(RLIMIT_CORE, &saved);
    ::close(pw[0]);
    // Once it waits on the descriptor, it has gone past its start.
    std::string limits;
    // Polls /proc/<pid>/wchan every 10 ms for up to 5 s until the child sleeps in a pipe or read
    // wait. Past that point, any lowering done at startup has happened. If the wait never shows,
    // the limits are read anyway.
    for (int i = 0; i < 500; ++i) {
        const std::string wchan = readFile("/proc/" + std::to_string(pid) + "/wchan");
        if (wchan.find("pipe") != std::string::npos || wchan.find("read") != std::string::npos)
            break;
        ::usleep(10000);
    }
    // The limits are read while the child still waits, so they show the value in force during the
    // command and not after it.
    limits = readFile("/proc/" + std::to_string(pid) + "/limits");
    const std::string pass = kPassword + "\n";
    // Writing the password and closing the pipe lets the child finish, so its exit status can be
    // checked too.
    ASSERT_GT(::write(pw[1], pass.data(), pass.size()), 0);
    ::close(pw[1]);
    int wstatus = 0;
    ::waitpid(pid, &wstatus, 0);
    EXPECT_TRUE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0);
    const auto line = limits.find("Max core file size");
    ASSERT_NE(line, std::string::npos) << limits;
    // 18 is the length of "Max core file size". The next two fields are the soft and the hard
    // limit.
    std::istringstream fields(limits.substr(line + 18));
    std::string soft, hard;
    fields >> soft >> hard;
    EXPECT_EQ(soft, "0");
    EXPECT_EQ(hard, "0");
}

// Only text the program itself could have written is saved: anything else
// would save as an empty or a cut table, pushing good versions out of the ring.
TEST_F(Cli, WriteTakesOnlyTextThatReadsStrictly) {
    // Each case must fail with status 3 and a message starting with "standard input: line N: ". It
    // must also leave the card file and the ring untouched.
    const std::string text = joinLines(buildCardText(table));
    const std::string before = readFile(good);
    const struct {
        const char* what;
        std::string input;
        std::string line;
    } cases[] = {
        {"a word", "hello\n", "line 1"},
        {"a password file", "root:x:0:0:root:/root:/bin/bash\n", "line 1"},
        {"a byte-order mark", "\xEF\xBB\xBF" + text, "line 1"},
        {"a leading blank", " " + text, "line 1"},
        {"a count too large for the table", "2147483648\n", "line 1"},
        {"lines after the last section", text + "left over\n",
         "line " + std::to_string(countLines(text) + 1)},
        {"random bytes", std::string("\x01\x9f\xff\x00\n\x7f", 6), "line 1"},
    };
    for (const auto& c : cases) {
        const Outcome r = run({"--password-fd", "3", "write", good}, kPassword + "\n", c.input);
        EXPECT_EQ(r.status, 3) << c.what << ": " << r.err;
        EXPECT_EQ(r.err.rfind("standard input: " + c.line + ": ", 0), 0u)
            << c.what << ": " << r.err;
        EXPECT_EQ(readFile(good), before) << c.what;
        EXPECT_FALSE(std::filesystem::exists(dir.file("lb1.zip"))) << c.what;
    }
    // The text cat prints goes back in whole, through a pipe too.
    stdinIsPipe = true;
    const Outcome w =
        run({"--password-fd", "3", "write", good}, kPassword + "\n", withFd("cat", good).out);
    EXPECT_EQ(w.status, 0) << w.err;
    EXPECT_EQ(withFd("cat", good).out, text);
}

// A FIFO or a device where a card file should be, or input beyond any card
// file's size, fails at once with its name: nothing waits or fills the memory.
TEST_F(Cli, SpecialFilesAndOversizedInputAreRefusedAtOnce) {
    // Opening a FIFO for reading would block with no writer, and /dev/zero never ends. Both must
    // be refused as not regular before anything is read.
    const std::string fifo = dir.file("fifo.kvn");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string text = joinLines(buildCardText(table));
    for (const std::string& path : {fifo, std::string("/dev/zero")}) {
        for (const char* command : {"cat", "ls"}) {
            const Outcome r = withFd(command, path);
            EXPECT_EQ(r.status, 1) << command << " " << path;
            EXPECT_EQ(r.err.rfind("keyvale-cli: " + path + ": ", 0), 0u) << r.err;
            EXPECT_NE(r.err.find("not a regular file"), std::string::npos) << r.err;
        }
        // write refuses these paths too, again naming the path first.
        const Outcome w = run({"--password-fd", "3", "write", path}, kPassword + "\n", text);
        EXPECT_EQ(w.status, 1) << path;
        EXPECT_EQ(w.err.rfind("keyvale-cli: " + path + ": ", 0), 0u) << w.err;
    }

    // Standard input beyond the limit: a sparse file of 256 MiB and a byte.
    const std::string huge = dir.file("huge.txt");
    test::writeFile(huge, text);
    // resize_file extends the file with a hole, so 256 MiB and one byte (268435457 bytes) costs
    // almost no disk. The one byte past 256 MiB is what must trip the limit.
    std::filesystem::resize_file(huge, (std::size_t{256} << 20) + 1);
    const std::string before = readFile(good);
    int pw[2];
    ASSERT_EQ(::pipe(pw), 0);
    const std::string password = kPassword + "\n";
    ASSERT_EQ(::write(pw[1], password.data(), password.size()),
              static_cast<ssize_t>(password.size()));
    ::close(pw[1]);
    // fork and open are used here instead of run because run would first copy the whole input
    // through a std::string. Here the sparse file is handed over directly as descriptor 0.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const int in = ::open(huge.c_str(), O_RDONLY);
        const int err = ::open(dir.file("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // A distinct status (126) shows a setup failure in the child rather than a refusal by
        // keyvale-cli.
        if (in < 0 || err < 0) ::_exit(126);
        ::dup2(in, 0);
        ::dup2(err, 2);
        ::dup2(pw[0], 3);
        ::execl(KEYVALE_CLI, "keyvale-cli", "--password-fd", "3", "write", good.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pw[0]);
    int wstatus = 0;
    ::waitpid(pid, &wstatus, 0);
    ASSERT_TRUE(WIFEXITED(wstatus));
    EXPECT_EQ(WEXITSTATUS(wstatus), 1);
    const std::string err = readFile(dir.file("stderr"));
    EXPECT_EQ(err.rfind("keyvale-cli: standard input: larger than 256 MiB", 0), 0u) << err;
    EXPECT_EQ(readFile(good), before);
}

// ---- export and import ----

mode_t modeOf(const std::string& path) {
    struct stat st {};
    // Keeps only the permission bits (07777). A path that cannot be stat'ed yields 0, which fails
    // the 0600 checks.
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The file must be created 0600. With --output, stdout stays empty and the two warnings go to
// stderr; the "2 sections outside the tree" are the hidden sections 3 and 5. An existing file is
// refused without --force and left as is. With --force it is replaced and reset to 0600, even
// after chmod 0644.
TEST_F(Cli, ExportWritesAnOwnersOnlyFileAndNeverOverOneWithoutForce) {
    const std::string out = dir.file("cards.xml");
    const Outcome r =
        run({"--password-fd", "3", "export", good, "--format", "keepass-xml", "--output", out});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(modeOf(out), 0600u);
    const std::string xml = readFile(out);
    EXPECT_NE(xml.find("<KeePassFile>"), std::string::npos);
    EXPECT_NE(xml.find("<Value>Почта</Value>"), std::string::npos);
    EXPECT_EQ(r.err, "keyvale-cli: warning: the exported file is not encrypted; anyone who can "
                     "read it reads every password. Delete it when you are done.\n"
                     "keyvale-cli: KeePass XML cannot carry 2 sections outside the tree; they "
                     "are left out.\n");

    test::writeFile(out, "mine");
    const Outcome again =
        run({"--password-fd", "3", "export", good, "--format=csv", "--output=" + out});
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.err, "keyvale-cli: " + out + ": the file exists (--force replaces it)\n");
    EXPECT_EQ(readFile(out), "mine");

    ::chmod(out.c_str(), 0644);
    const Outcome forced =
        run({"--password-fd", "3", "export", good, "--format", "csv", "--output", out, "--force"});
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_EQ(readFile(out).rfind("\"Group\",\"Title\",", 0), 0u);
    EXPECT_EQ(modeOf(out), 0600u);
}

TEST_F(Cli, ExportGoesToStandardOutputWhenItIsNoTerminal) {
    // Without --format, export refuses with status 1.
    const Outcome r = withFd("export", good);
    EXPECT_EQ(r.status, 1) << "a format is required";
    const Outcome csv = run({"--password-fd", "3", "export", good, "--format", "csv"});
    ASSERT_EQ(csv.status, 0) << csv.err;
    EXPECT_EQ(csv.out.rfind("\"Group\",\"Title\",\"Username\",\"Password\",\"URL\",\"Notes\"", 0),
              0u);
    // The group path starts with the card file's name and follows the section's ancestors, here
    // Банк and then Карта for PIN.
    EXPECT_NE(csv.out.find("\"my.kvn/Банк/Карта\",\"PIN\",\"ivan\""), std::string::npos) << csv.out;
    EXPECT_NE(csv.err.find("keyvale-cli: the CSV columns cannot carry 5 hidden flags and 2 "
                           "sections outside the tree; they are left out.\n"),
              std::string::npos)
        << csv.err;
}

TEST_F(Cli, ExportRefusesToPrintOnATerminal) {
    int master = -1;
    // The child's stdout is a terminal, so export must refuse, and it must do so before it asks
    // for a password.
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::execl(KEYVALE_CLI, "keyvale-cli", "export", good.c_str(), "--format", "csv",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    const std::string seen = readTerminalUntil(master, [](const std::string&) { return false; });
    ::close(master);
    int wstatus = 0;
    ::waitpid(pid, &wstatus, 0);
    ASSERT_TRUE(WIFEXITED(wstatus));
    EXPECT_EQ(WEXITSTATUS(wstatus), 1);
    EXPECT_NE(seen.find("export does not print passwords on the terminal"), std::string::npos)
        << seen;
    EXPECT_EQ(seen.find("Password:"), std::string::npos) << "refused before the password";
}

TEST_F(Cli, ImportAddsTheFileUnderItsNameAndSavesAsWriteDoes) {
    const std::string xml = dir.file("from keepassxc.xml");
    // The fixture is exported to XML and imported back into the same card file, so the import
    // should repeat the five shown sections.
    ASSERT_EQ(
        run({"--password-fd", "3", "export", good, "--format", "keepass-xml", "--output", xml})
            .status,
        0);
    const Outcome r = run({"--password-fd", "3", "import", good, xml});
    ASSERT_EQ(r.status, 0) << r.err;
    // Six sections means one section named after the imported file plus the five it carried. The
    // import also rotates the old file into the ring, as write does.
    EXPECT_EQ(r.err, "keyvale-cli: added 6 sections under \"from keepassxc.xml\".\n");
    EXPECT_TRUE(std::filesystem::exists(dir.file("lb1.zip")));
    // The imported sections sit one level deeper, under the section named after the file, and keep
    // their original nesting.
    EXPECT_EQ(withFd("ls", good).out, "Почта\n  Работа\nБанк\n  Карта\n    PIN\n"
                                      "from keepassxc.xml\n  Почта\n    Работа\n  Банк\n"
                                      "    Карта\n      PIN\n");

    // CSV, guessed from the content, into a new card file.
    const std::string csv = dir.file("cards.csv");
    test::writeFile(csv, "Title,Username,Password\nПочта,ivan,secret\n");
    const std::string fresh = dir.file("new.kvn");
    // No --format is given, so the CSV format is taken from the content. The missing card file is
    // created, holding a section named after the CSV file with the row's section under it.
    ASSERT_EQ(run({"--password-fd", "3", "import", fresh, csv}).status, 0);
    EXPECT_EQ(withFd("cat", fresh).out, "2\ncards.csv\n1:0\n1\n\n\n0\n0\n0\n"
                                        "Почта\n2:1\n2\nЛогин\nivan\n0\nПароль\nsecret\n1\n0\n0\n");
}

TEST_F(Cli, ImportRefusesHostileOrBrokenFilesAndWritesNothing) {
    const std::string laughs = dir.file("laughs.xml");
    // The document declares nested entities that would multiply if expanded, and it must be
    // refused as soon as it declares a DOCTYPE.
    test::writeFile(laughs, "<?xml version=\"1.0\"?><!DOCTYPE l [<!ENTITY a \"aaaa\">"
                            "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]><KeePassFile>&b;"
                            "</KeePassFile>");
    const std::string broken = dir.file("broken.csv");
    test::writeFile(broken, "Title\n\"never closed\n");
    const std::string before = readFile(good);
    const struct {
        std::vector<std::string> args;
        std::string password;
        int status;
        std::string err;
    } cases[] = {
        {{"import", good, laughs},
         kPassword,
         1,
         "keyvale-cli: " + laughs +
             ": the XML declares a document type (<!DOCTYPE>): entities are not accepted in "
             "KeePass XML\n"},
        {{"import", good, broken},
         kPassword,
         1,
         "keyvale-cli: " + broken + ": CSV: the quote opened on line 2 is never closed\n"},
        {{"import", good, laughs, "--format", "csv"},
         kPassword,
         1,
         "keyvale-cli: " + laughs +
             ": CSV: the first line names no \"Title\" column; KeePassXC's CSV starts with "
             "\"Group\",\"Title\",\"Username\",...\n"},
        {{"import", good, dir.file("missing.xml")},
         kPassword,
         1,
         "keyvale-cli: " + dir.file("missing.xml") + ": No such file or directory\n"},
        {{"import", good, broken, "--format", "json"},
         kPassword,
         1,
         "keyvale-cli: unknown format \"json\": keepass-xml or csv (see keyvale-cli --help)\n"},
        {{"import", good, laughs, "--force"},
         kPassword,
         1,
         "keyvale-cli: import takes no --output or --force\n"},
        {{"import", good},
         kPassword,
         1,
         "keyvale-cli: import takes a card file and a file to import (see keyvale-cli "
         "--help)\n"},
        {{"ls", good, "--format", "csv"},
         kPassword,
         1,
         "keyvale-cli: ls takes no --format, --output or --force (see keyvale-cli --help)\n"},
    };
    // Every case must give status 1 and exactly the expected stderr text, including the path or
    // option it names.
    for (const auto& c : cases) {
        std::vector<std::string> args{"--password-fd", "3"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Outcome r = run(args, c.password + "\n");
        EXPECT_EQ(r.status, c.status) << c.err;
        EXPECT_EQ(r.err, c.err);
    }
    const std::string csv = dir.file("ok.csv");
    test::writeFile(csv, "Title\nx\n");
    // A valid CSV with a wrong password for the card file exits 2. After all cases the card file
    // is unchanged and no archive exists.
    EXPECT_EQ(run({"--password-fd", "3", "import", good, csv}, "не тот\n").status, 2);
    EXPECT_EQ(readFile(good), before);
    EXPECT_FALSE(std::filesystem::exists(dir.file("lb1.zip")));
}

} // namespace
} // namespace keyvale

namespace keyvale {
namespace {

// passwd and info, and the strong format through every command.
class CliStrong : public Cli {
protected:
    // info is run with no password descriptor, so it must read the header without a password.
    std::string info(const std::string& path) { return run({"info", path}, std::nullopt).out; }
    std::string format(const std::string& path) {
        const std::string out = info(path);
        // The first line of info names the format, for example "format: legacy".
        return out.substr(0, out.find('\n'));
    }
};

// passwd reads two lines from one descriptor, first the current password and then the new one.
// Without --legacy it writes the strong format, and it rotates the old file into the ring. After
// that only the new password opens the file.
TEST_F(CliStrong, PasswdMovesTheFileToStrongAndBack) {
    const std::string text = joinLines(buildCardText(table));
    EXPECT_EQ(format(good), "format: legacy");
    // Both passwords on one descriptor: the current one on the first line, the new on the next.
    Outcome r = run({"--password-fd", "3", "--new-password-fd", "3", "passwd", good},
                    kPassword + "\nновый\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(format(good), "format: strong") << "--strong is the default";
    EXPECT_TRUE(std::filesystem::exists(dir.file("lb1.zip"))) << "saved as write saves";
    EXPECT_EQ(withFd("cat", good).status, 2) << "the old password no longer opens it";
    EXPECT_EQ(withFd("cat", good, "новый\n").out, text);
    EXPECT_EQ(withFd("ls", good, "новый\n").out, "Почта\n  Работа\nБанк\n  Карта\n    PIN\n");

    // write keeps the strong format of the file it replaces.
    r = run({"--password-fd", "3", "write", good}, "новый\n", text);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(format(good), "format: strong");
    // An explicit --strong on a strong file is accepted. --legacy with write is refused with
    // status 1, because write keeps the format.
    EXPECT_EQ(run({"--password-fd", "3", "--strong", "write", good}, "новый\n", text).status, 0);
    EXPECT_EQ(run({"--password-fd", "3", "--legacy", "write", good}, "новый\n", text).status, 1)
        << "write does not change the format; passwd does";

    // The --new-password-fd=3 form with --legacy moves the file back to legacy under a third
    // password.
    r = run({"--password-fd", "3", "--new-password-fd=3", "--legacy", "passwd", good},
            "новый\nтретий\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(format(good), "format: legacy");
    EXPECT_EQ(withFd("cat", good, "третий\n").out, text);
}

// A wrong current password (status 2), an empty new password or a missing one (status 1) must
// leave the file and the ring untouched.
TEST_F(CliStrong, PasswdRefusesAndWritesNothing) {
    const std::string before = readFile(good);
    const struct {
        const char* what;
        std::string input;
        int status;
    } cases[] = {
        {"a wrong current password", "не тот\nновый\n", 2},
        {"an empty new password", kPassword + "\n\n", 1},
        {"no new password at all", kPassword + "\n", 1},
    };
    for (const auto& c : cases) {
        const Outcome r =
            run({"--password-fd", "3", "--new-password-fd", "3", "passwd", good}, c.input);
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.err;
        EXPECT_EQ(readFile(good), before) << c.what;
        EXPECT_FALSE(std::filesystem::exists(dir.file("lb1.zip"))) << c.what;
    }
    // These option mixes are refused before anything is printed to stdout: --strong with --legacy,
    // --strong with a command that writes nothing, and a new password for cat.
    for (const auto& args : {std::vector<std::string>{"--strong", "--legacy", "passwd", good},
                             std::vector<std::string>{"--strong", "ls", good},
                             std::vector<std::string>{"--new-password-fd", "3", "cat", good}}) {
        const Outcome r = run(args);
        EXPECT_EQ(r.status, 1) << testing::PrintToString(args);
        EXPECT_EQ(r.out, "");
    }
}

// Runs `passwd` on a terminal, answering each prompt in turn; the exit status.
int passwdOnTerminal(const std::string& path, const std::vector<std::string>& answers) {
    int master = -1;
    // The answers are given in prompt order: current password, new password, then the repeat.
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    if (pid < 0) return -1;
    if (pid == 0) {
        ::execl(KEYVALE_CLI, "keyvale-cli", "passwd", path.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    const char* prompts[] = {"Password: ", "New password: ", "Repeat new password: "};
    // Each answer is typed only after its prompt appears, so the child never reads a line meant
    // for a later prompt.
    for (std::size_t i = 0; i < answers.size(); ++i) {
        const std::string seen = readTerminalUntil(
            master, [&](const std::string& s) { return s.find(prompts[i]) != std::string::npos; });
        EXPECT_NE(seen.find(prompts[i]), std::string::npos) << seen;
        const std::string typed = answers[i] + "\n";
        EXPECT_EQ(::write(master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    }
    // Reading until the terminal closes drains whatever the child prints last, before waitpid
    // collects its status.
    readTerminalUntil(master, [](const std::string&) { return false; });
    ::close(master);
    int wstatus = 0;
    ::waitpid(pid, &wstatus, 0);
    return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
}

TEST_F(CliStrong, PasswdOnTheTerminalAsksTheNewPasswordTwice) {
    const std::string before = readFile(good);
    // Two different new passwords give status 1 and leave the file unchanged. Matching ones give 0
    // and the strong format.
    EXPECT_EQ(passwdOnTerminal(good, {kPassword, "новый", "другой"}), 1);
    EXPECT_EQ(readFile(good), before) << "two different new passwords change nothing";
    EXPECT_EQ(passwdOnTerminal(good, {kPassword, "новый", "новый"}), 0);
    EXPECT_EQ(format(good), "format: strong");
    EXPECT_EQ(withFd("cat", good, "новый\n").out, joinLines(buildCardText(table)));
}

TEST_F(CliStrong, WriteMakesANewFileStrongOnlyWhenAsked) {
    const std::string text = joinLines(buildCardText(table));
    const std::string plain = dir.file("plain.kvn");
    const std::string strong = dir.file("strong.kvn");
    // A new file without --strong is written in the legacy format. With --strong it gets the
    // default parameters that info reports.
    ASSERT_EQ(run({"--password-fd", "3", "write", plain}, "п\n", text).status, 0);
    ASSERT_EQ(run({"--password-fd", "3", "--strong", "write", strong}, "п\n", text).status, 0);
    EXPECT_EQ(format(plain), "format: legacy");
    // The salt differs on every write, so the expected text copies the 32 characters after "salt:
    // " from the output itself.
    EXPECT_EQ(info(strong), "format: strong\nversion: 1\nkdf: Argon2id\noperations: " +
                                std::to_string(kDefaultKdfParams.opsLimit) +
                                "\nmemory: " + std::to_string(kDefaultKdfParams.memLimit / 1024) +
                                " KiB\nparallelism: 1\nsalt: " +
                                info(strong).substr(info(strong).find("salt: ") + 6, 32) +
                                "\ncipher: XChaCha20-Poly1305\n");
    EXPECT_EQ(run({"--password-fd", "3", "cat", strong}, "п\n").out, text);
    // The section name must not appear in the strong file's bytes.
    EXPECT_EQ(readFile(strong).find("Почта"), std::string::npos);

    // A damaged strong file: info says so without a password, cat with the one message.
    std::string bytes = readFile(strong);
    bytes[12] = '\x7f'; // 127 operations
    test::writeFile(strong, bytes);
    // A damaged header makes info fail with status 2 and the general message, even without a
    // password. cat fails the same way.
    Outcome r = run({"info", strong}, std::nullopt);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, kMessage);
    r = run({"--password-fd", "3", "cat", strong}, "п\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, kMessage);
}

// A strong file is exported to CSV and imported back. The import must keep the strong format and
// rotate the ring.
TEST_F(CliStrong, ExportReadsAndImportKeepsAStrongFile) {
    const std::string strong = dir.file("strong.kvn");
    ASSERT_EQ(run({"--password-fd", "3", "--strong", "write", strong}, "п\n",
                  joinLines(buildCardText(table)))
                  .status,
              0);
    const std::string csv = dir.file("cards.csv");
    const Outcome e =
        run({"--password-fd", "3", "export", strong, "--format", "csv", "--output", csv}, "п\n");
    ASSERT_EQ(e.status, 0) << e.err;
    const Outcome i = run({"--password-fd", "3", "import", strong, csv}, "п\n");
    ASSERT_EQ(i.status, 0) << i.err;
    EXPECT_EQ(format(strong), "format: strong");
    EXPECT_EQ(run({"--password-fd", "3", "ls", strong}, "п\n").out,
              "Почта\n  Работа\nБанк\n  Карта\n    PIN\n"
              "cards.csv\n  Почта\n    Работа\n  Банк\n    Карта\n      PIN\n");
    EXPECT_TRUE(std::filesystem::exists(dir.file("lb1.zip")));
}

} // namespace
} // namespace keyvale

namespace keyvale {
namespace {

TEST_F(Cli, GenPrintsOnePasswordUnderTheGivenRules) {
    // All printable ASCII punctuation. A password with symbols allowed must contain at least one
    // of them, even at length 8.
    const std::string symbols = "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~";
    const struct {
        std::vector<std::string> args;
        std::size_t length;
        bool symbols;
        bool lookalikes; // may hold 0, O, 1, l, I
    } cases[] = {
        {{"gen"}, 20, true, true},
        {{"gen", "--length", "8"}, 8, true, true},
        {{"gen", "--length=128", "--no-symbols"}, 128, false, true},
        {{"gen", "--no-lookalikes", "--length", "64"}, 64, true, false},
    };
    for (const auto& c : cases) {
        const Outcome r = run(c.args, std::nullopt);
        ASSERT_EQ(r.status, 0) << testing::PrintToString(c.args) << r.err;
        // Exactly length characters and one newline, with nothing else on stdout.
        ASSERT_EQ(r.out.size(), c.length + 1) << r.out;
        EXPECT_EQ(r.out.back(), '\n');
        const std::string p = r.out.substr(0, c.length);
        EXPECT_EQ(p.find_first_of(symbols) != std::string::npos, c.symbols) << p;
        if (!c.lookalikes) {
            EXPECT_EQ(p.find_first_of("0O1lI"), std::string::npos) << p;
        }
        EXPECT_EQ(r.err, "");
    }
    // Two runs must print different passwords.
    EXPECT_NE(run({"gen"}, std::nullopt).out, run({"gen"}, std::nullopt).out);
}

TEST_F(Cli, GenRefusesBadArgumentsWithOneLine) {
    // Lengths 7 and 129 lie just outside the accepted range of 8 to 128 shown above. A missing or
    // non-numeric length, an unknown option and a stray file argument are refused too.
    for (const auto& args : {std::vector<std::string>{"gen", "--length", "7"},
                             std::vector<std::string>{"gen", "--length=129"},
                             std::vector<std::string>{"gen", "--length", "twenty"},
                             std::vector<std::string>{"gen", "--length"},
                             std::vector<std::string>{"gen", "--symbols-only"},
                             std::vector<std::string>{"gen", good}}) {
        const Outcome r = run(args, std::nullopt);
        EXPECT_EQ(r.status, 1) << testing::PrintToString(args);
        EXPECT_EQ(r.err.rfind("keyvale-cli: ", 0), 0u) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

} // namespace
} // namespace keyvale
