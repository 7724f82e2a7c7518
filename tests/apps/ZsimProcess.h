#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace test {

// Runs the built zsim as a user would, for the tests of its command line and of the files it
// writes.

inline const std::filesystem::path kZsim = std::filesystem::path(ZS_BINARY_DIR) / "apps/zsim";

struct Ran {
    int status = -1;
    std::string out;
    std::string err;
};

inline std::string slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

/// A started zsim in a process group of its own, its output in files of a fresh folder.
class Zsim {
  public:
    /// `stderrFd`: where its standard error goes (-1: a file).
    explicit Zsim(const std::vector<std::string>& args, const std::string& contentEnv = {},
                  int stderrFd = -1) {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder_ = std::filesystem::temp_directory_path() /
                  ("zs_cli_" + std::string(info->name()) + "_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
        pid_ = fork();
        if (pid_ == 0) {
            setpgid(0, 0);
            const int out = open((folder_ / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int err =
                stderrFd >= 0 ? stderrFd
                              : open((folder_ / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(out, STDOUT_FILENO);
            dup2(err, STDERR_FILENO);
            if (contentEnv.empty()) {
                unsetenv("ZSIM_CONTENT");
            } else {
                setenv("ZSIM_CONTENT", contentEnv.c_str(), 1);
            }
            std::vector<char*> argv{const_cast<char*>(kZsim.c_str())};
            for (const std::string& arg : args) {
                argv.push_back(const_cast<char*>(arg.c_str()));
            }
            argv.push_back(nullptr);
            execv(kZsim.c_str(), argv.data());
            _exit(127);
        }
        setpgid(pid_, pid_);
    }
    ~Zsim() {
        if (pid_ > 0 && !waited_) {
            kill(-pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    Zsim(const Zsim&) = delete;
    Zsim& operator=(const Zsim&) = delete;

    pid_t pid() const { return pid_; }
    std::string out() const { return slurp(folder_ / "out"); }

    Ran wait() {
        int status = 0;
        waitpid(pid_, &status, 0);
        waited_ = true;
        Ran ran;
        ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        ran.out = out();
        ran.err = slurp(folder_ / "err");
        return ran;
    }

    /// Whether any process of its group (it or a child of its) is still there.
    bool groupAlive() const { return kill(-pid_, 0) == 0; }

  private:
    std::filesystem::path folder_;
    pid_t pid_ = -1;
    bool waited_ = false;
};

inline Ran run(const std::vector<std::string>& args, const std::string& contentEnv = {}) {
    return Zsim(args, contentEnv).wait();
}

}  // namespace test
