// The built keyvale-cli, run as a user runs it.
#include "cardstore/cardfile.h"
#include "cardstore/cardtext.h"
#include "cardstore/lines.h"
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
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

extern char** environ;

namespace keyvale {
namespace {

const std::string kMessage = "Неверный пароль или файл повреждён\n";
const std::string kPassword = "пароль 1";

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A section of the tree with rows, for a table the commands can show.
tkart section(std::int32_t id, std::int32_t parent, std::string name) {
    return {.parent = parent,
            .id = id,
            .name = std::move(name),
            .rows = {{"Логин", "ivan", 1}},
            .notes = "a\nb\n",
            .expanded = id % 2 == 0};
}

class Cli : public testing::Test {
protected:
    void SetUp() override {
        table = {section(1, 0, "Почта"), section(2, 1, "Работа"),      section(3, 5, "Скрытый"),
                 section(4, 0, "Банк"),  section(5, 3, "Под скрытым"), section(6, 4, "Карта"),
                 section(7, 6, "PIN")};
        writeCardFile(good, buildCardText(table), deriveKeyTable(kPassword));
    }

    // Runs keyvale-cli in a session of its own (so without a terminal), with
    // `passwordInput` readable on descriptor 3.
    Outcome run(const std::vector<std::string>& args,
                const std::optional<std::string>& passwordInput = kPassword + "\n",
                const std::optional<std::string>& standardInput = std::nullopt) {
        int pw[2];
        if (::pipe2(pw, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        if (passwordInput && ::write(pw[1], passwordInput->data(), passwordInput->size()) < 0)
            throw std::runtime_error("write");
        const std::string out = dir.file("stdout");
        const std::string err = dir.file("stderr");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const std::string in = dir.file("stdin");
        if (standardInput) test::writeFile(in, *standardInput);
        posix_spawn_file_actions_addopen(&actions, 0, standardInput ? in.c_str() : "/dev/null",
                                         O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        if (passwordInput) posix_spawn_file_actions_adddup2(&actions, pw[0], 3);
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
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
        if (spawned != 0) throw std::runtime_error("cannot start " KEYVALE_CLI);
        int wstatus = 0;
        ::waitpid(pid, &wstatus, 0);
        Outcome r;
        r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
        r.out = slurp(out);
        r.err = slurp(err);
        return r;
    }

    Outcome withFd(const std::string& command, const std::string& path,
                   const std::optional<std::string>& passwordInput = kPassword + "\n") {
        return run({"--password-fd", "3", command, path}, passwordInput);
    }

    test::TempDir dir;
    karts_t table;
    const std::string good = dir.file("my.kvn");
};

TEST_F(Cli, CatPrintsTheCardTextAsTheReaderGetsIt) {
    const Outcome r = withFd("cat", good);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, joinLines(buildCardText(table)));
    EXPECT_EQ(r.err, "");
}

TEST_F(Cli, LsPrintsTheShownTreeInTreeOrder) {
    const Outcome r = withFd("ls", good);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Почта\n  Работа\nБанк\n  Карта\n    PIN\n");
    EXPECT_EQ(r.err, "");
}

TEST_F(Cli, PasswordIsTheFirstLineOfTheDescriptor) {
    for (const std::string& input :
         {kPassword, kPassword + "\r\n", kPassword + "\nsomething else\n",
          kPassword + "\r", kPassword + "\rsomething else\n"}) {
        const Outcome r = withFd("ls", good, input);
        EXPECT_EQ(r.status, 0) << testing::PrintToString(input) << r.err;
    }
    EXPECT_EQ(run({"ls", good, "--password-fd=3"}).status, 0) << "the option may stand anywhere";
}

TEST_F(Cli, WrongPasswordExitsWithTwo) {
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
    const std::vector<std::string> text{"1", "s", "7", "0", "0", "0"}; // id line without a colon
    writeCardFile(damaged, text, deriveKeyTable(kPassword));

    const Outcome ls = withFd("ls", damaged);
    EXPECT_EQ(ls.status, 3);
    EXPECT_EQ(ls.err, kMessage);
    EXPECT_EQ(ls.out, "");

    const Outcome cat = withFd("cat", damaged);
    EXPECT_EQ(cat.status, 3);
    EXPECT_EQ(cat.err, kMessage);
    EXPECT_EQ(cat.out, joinLines(text)) << "cat still shows what it read";
}

TEST_F(Cli, UnreadableFilesExitWithOneNamingTheFile) {
    const std::string missing = dir.file("missing.kvn");
    const std::string partial = dir.file("partial.kvn");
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

TEST_F(Cli, PasswordOptionsOnTheCommandLineAreRefusedWithoutEchoingTheValue) {
    for (const auto& args : {std::vector<std::string>{"--password=hunter2", "ls", good},
                             std::vector<std::string>{"--password-fd", "hunter2", "ls", good},
                             std::vector<std::string>{"--password-fd=hunter2", "ls", good}}) {
        const Outcome r = run(args, std::nullopt);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err.find("hunter2"), std::string::npos) << r.err;
    }
}

TEST_F(Cli, HelpPrintsUsage) {
    const Outcome r = run({"--help"}, std::nullopt);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("Usage: keyvale-cli"), std::string::npos);
    EXPECT_NE(r.out.find("--password-fd"), std::string::npos);
    EXPECT_EQ(r.err, "");
}

// Reads what the terminal shows until `done` holds or the terminal closes.
std::string readTerminalUntil(int master, const std::function<bool(const std::string&)>& done) {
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
    ASSERT_EQ(::tcgetattr(master, &t), 0);
    EXPECT_EQ(t.c_lflag & ECHO, 0u) << "echo is off while the password is typed";

    const std::string typed = kPassword + "\n";
    ASSERT_EQ(::write(master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    const std::string rest = readTerminalUntil(master, [](const std::string&) { return false; });
    ::close(master);
    int wstatus = 0;
    ::waitpid(pid, &wstatus, 0);
    ASSERT_TRUE(WIFEXITED(wstatus));
    EXPECT_EQ(WEXITSTATUS(wstatus), 0) << rest;
    EXPECT_NE(rest.find("Почта"), std::string::npos) << rest;
    EXPECT_EQ((prompt + rest).find(kPassword), std::string::npos) << "the password is never shown";
}

TEST_F(Cli, WriteSavesTheTextSoThatCatGivesItBack) {
    karts_t edited = table;
    edited[0].rows.push_back({"Пароль", "секрет", 1});
    const std::string text = joinLines(buildCardText(edited));
    const std::string before = slurp(good);

    const Outcome w = run({"--password-fd", "3", "write", good}, kPassword + "\n", text);
    ASSERT_EQ(w.status, 0) << w.err;
    EXPECT_EQ(withFd("cat", good).out, text);
    // The old file went into the first archive of the ring, as at the program's exit.
    EXPECT_TRUE(std::filesystem::exists(dir.file("lb1.zip")));
    EXPECT_NE(slurp(good), before);

    // A new card file is created under the password given.
    const std::string fresh = dir.file("new.kvn");
    ASSERT_EQ(run({"--password-fd", "3", "write", fresh}, "другой\n", text).status, 0);
    EXPECT_EQ(run({"--password-fd", "3", "cat", fresh}, "другой\n").out, text);
}

TEST_F(Cli, WriteRefusesAndWritesNothing) {
    const std::string text = joinLines(buildCardText(table));
    const std::string before = slurp(good);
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
        EXPECT_EQ(slurp(good), before) << c.what;
        EXPECT_FALSE(std::filesystem::exists(dir.file("lb1.zip"))) << c.what;
    }
    const std::string fresh = dir.file("new.kvn");
    EXPECT_EQ(run({"--password-fd", "3", "write", fresh}, kPassword + "\n", "2\nx\n").status, 3);
    EXPECT_FALSE(std::filesystem::exists(fresh));
}

} // namespace
} // namespace keyvale

namespace keyvale {
namespace {

TEST_F(Cli, GenPrintsOnePasswordUnderTheGivenRules) {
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
        ASSERT_EQ(r.out.size(), c.length + 1) << r.out;
        EXPECT_EQ(r.out.back(), '\n');
        const std::string p = r.out.substr(0, c.length);
        EXPECT_EQ(p.find_first_of(symbols) != std::string::npos, c.symbols) << p;
        if (!c.lookalikes) {
            EXPECT_EQ(p.find_first_of("0O1lI"), std::string::npos) << p;
        }
        EXPECT_EQ(r.err, "");
    }
    EXPECT_NE(run({"gen"}, std::nullopt).out, run({"gen"}, std::nullopt).out);
}

TEST_F(Cli, GenRefusesBadArgumentsWithOneLine) {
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
