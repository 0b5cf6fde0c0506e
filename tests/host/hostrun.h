// Our host run as a user runs it: a program with its arguments, its output captured.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace hostrun {

struct Exit {
    int status = -1; // exit code; -1 when it did not exit normally
    std::string out; // standard output and error
};

// Runs a program with its arguments (no shell) in `cwd`, its output captured; with
// `address_space` (bytes) the program's address space is limited to it.
inline Exit run(const std::vector<std::string> &argv, const std::filesystem::path &cwd,
                rlim_t address_space = 0)
{
    Exit r;
    const std::filesystem::path log = cwd / ".run.log";
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(cwd.c_str()) != 0)
            _exit(126);
        const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0)
            _exit(126);
        dup2(fd, 1);
        dup2(fd, 2);
        const rlimit limit = {address_space, address_space};
        if (address_space && setrlimit(RLIMIT_AS, &limit) != 0)
            _exit(126);
        std::vector<char *> args;
        for (const std::string &a : argv)
            args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        r.status = WEXITSTATUS(status);
    std::ifstream in(log);
    std::ostringstream text;
    text << in.rdbuf();
    r.out = text.str();
    std::filesystem::remove(log);
    return r;
}

// The figures the host printed on the line that starts with the label (after blanks).
inline std::vector<double> printed(const std::string &out, const std::string &label)
{
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        const size_t at = line.find_first_not_of(' ');
        if (at == std::string::npos || line.compare(at, label.size() + 1, label + " ") != 0)
            continue;
        std::istringstream rest(line.substr(at + label.size()));
        std::vector<double> v;
        for (double x; rest >> x;)
            v.push_back(x);
        return v;
    }
    return {};
}

} // namespace hostrun
