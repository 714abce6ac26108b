// The planner as a process under a display: ending it with SIGTERM, and a second launch
// that hands its file to the running one. Each test gives the planner its own data and
// runtime folders. The planner's log (standard error, debug level) tells the test when
// it got somewhere; a test never sleeps.

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "lib_utils/testing/files.hpp"

namespace planner_process_test {

namespace {

// A running planner whose standard error the test reads line by line.
class Planner {
public:
    Planner(const std::filesystem::path& home, const std::vector<std::string>& arguments) {
        int pipe_ends[2];
        if (::pipe(pipe_ends) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(pipe_ends[1], STDERR_FILENO);
            ::close(pipe_ends[0]);
            ::close(pipe_ends[1]);
            ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
            ::setenv("XDG_RUNTIME_DIR", (home / "runtime").c_str(), 1);
            ::setenv("OVX_LOG", "debug", 1);
            ::setenv("LANG", "en_GB.UTF-8", 1);
            std::vector<char*> argv{const_cast<char*>(OVX_PLANNER)};
            for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
            argv.push_back(nullptr);
            ::execv(OVX_PLANNER, argv.data());
            ::_exit(127);
        }
        ::close(pipe_ends[1]);
        read_end_ = pipe_ends[0];
    }
    ~Planner() {
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (read_end_ >= 0) ::close(read_end_);
    }

    // Reads the log until a line holds `text` (false at its end or after a minute of
    // silence).
    bool wait_for(const std::string& text) {
        for (;;) {
            const auto newline = buffer_.find('\n');
            if (newline != std::string::npos) {
                const std::string line = buffer_.substr(0, newline);
                buffer_.erase(0, newline + 1);
                log_ += line + "\n";
                if (line.find(text) != std::string::npos) return true;
                continue;
            }
            pollfd wait{read_end_, POLLIN, 0};
            if (::poll(&wait, 1, 60'000) <= 0) {
                timed_out_ = true;
                return false;
            }
            char chunk[4096];
            const ssize_t got = ::read(read_end_, chunk, sizeof chunk);
            if (got <= 0) return false;
            buffer_.append(chunk, static_cast<std::size_t>(got));
        }
    }
    // Waits for the process to end; its exit status (-1 when it did not exit normally).
    int wait_exit() {
        // Keep draining the log so the planner never blocks on a full pipe.
        (void)wait_for("\x01never\x01");
        if (timed_out_) ::kill(pid_, SIGKILL);  // still running after a minute of silence
        int status = 0;
        ::waitpid(pid_, &status, 0);
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    void signal(int number) const { ::kill(pid_, number); }
    const std::string& log() const { return log_; }

private:
    pid_t pid_ = -1;
    int read_end_ = -1;
    bool exited_ = false;
    bool timed_out_ = false;
    std::string buffer_;
    std::string log_;
};

std::string file_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::filesystem::path project_copy(const std::filesystem::path& dir, const std::string& name) {
    const auto path = dir / name;
    std::filesystem::copy_file(std::filesystem::path(OVX_SOURCE_DIR) / "lib-project/tests/file_fixtures/version_4.ovx",
                               path);
    return path;
}

struct Home {
    lib_utils::test_help::TempDir dir;
    Home() {
        std::filesystem::create_directory(dir / "data");
        std::filesystem::create_directory(dir / "runtime");
        std::filesystem::permissions(dir / "runtime", std::filesystem::perms::owner_all);
    }
    std::filesystem::path storage() const { return dir / "data" / "co.qeldr.ovx" / "app.ron"; }
};

TEST(PlannerProcess, SigtermOnACleanProjectEndsWithStatusZeroAndTheStorageWritten) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    Home home;
    const auto project = project_copy(home.dir.path(), "hall.ovx");
    Planner planner(home.dir.path(), {project.string()});
    ASSERT_TRUE(planner.wait_for("notice-project-loaded [(\"name\", \"hall.ovx\")]")) << planner.log();
    planner.signal(SIGTERM);
    EXPECT_EQ(planner.wait_exit(), 0) << planner.log();
    const std::string storage = file_text(home.storage());
    EXPECT_NE(storage.find("\"recent_projects\": \"[(\\\"" + project.string() + "\\\",\\\"hall.ovx\\\")]\""),
              std::string::npos)
        << storage;
    EXPECT_NE(storage.find("\"ui_preferences\""), std::string::npos);
    EXPECT_NE(storage.find("\"settings\""), std::string::npos);
}

TEST(PlannerProcess, ASecondLaunchHandsItsFileToTheRunningPlanner) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    Home home;
    Planner first(home.dir.path(), {});
    ASSERT_TRUE(first.wait_for("Installed image loaders")) << first.log();
    const auto project = project_copy(home.dir.path(), "second.ovx");
    {
        // A relative path: the running planner gets it made absolute.
        const auto previous = std::filesystem::current_path();
        std::filesystem::current_path(home.dir.path());
        Planner second(home.dir.path(), {"second.ovx"});
        std::filesystem::current_path(previous);
        EXPECT_EQ(second.wait_exit(), 0) << second.log();
        EXPECT_NE(second.log().find("Handed over to the running planner"), std::string::npos) << second.log();
    }
    ASSERT_TRUE(first.wait_for("notice-project-loaded [(\"name\", \"second.ovx\")]")) << first.log();
    first.signal(SIGTERM);
    EXPECT_EQ(first.wait_exit(), 0) << first.log();
    EXPECT_NE(file_text(home.storage()).find(project.string()), std::string::npos);
}

}  // namespace

}  // namespace planner_process_test
