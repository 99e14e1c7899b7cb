#include "child_program.h"

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

using Clock = std::chrono::steady_clock;

ChildProgram::ChildProgram(std::vector<std::string> argv)
{
    int out[2];
    int err[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
        return;
    pid_ = fork();
    if (pid_ == 0) {
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        std::vector<char*> args;
        for (std::string& a : argv)
            args.push_back(a.data());
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    close(out[1]);
    close(err[1]);
    out_ = out[0];
    err_ = err[0];
}

ChildProgram::~ChildProgram()
{
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    for (int fd : {out_, err_}) {
        if (fd >= 0)
            close(fd);
    }
}

// Takes what either output has; false when both have ended or the deadline
// passed.
bool ChildProgram::ReadSome(Clock::time_point deadline)
{
    pollfd fds[] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if ((out_ < 0 && err_ < 0) || left <= 0 || poll(fds, 2, static_cast<int>(left)) <= 0)
        return false;
    std::string* into[] = {&result_.out, &result_.err};
    int* fd[] = {&out_, &err_};
    for (int i = 0; i < 2; ++i) {
        if (!fds[i].revents)
            continue;
        char buffer[4096];
        const ssize_t n = read(*fd[i], buffer, sizeof buffer);
        if (n > 0) {
            into[i]->append(buffer, static_cast<std::size_t>(n));
        } else {
            close(*fd[i]);
            *fd[i] = -1;
        }
    }
    return true;
}

bool ChildProgram::WaitForError(const std::string& text, std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    while (result_.err.find(text) == std::string::npos) {
        if (!ReadSome(deadline))
            return false;
    }
    return true;
}

void ChildProgram::Signal(int signal) const
{
    if (pid_ > 0)
        kill(pid_, signal);
}

ProgramResult ChildProgram::Finish(std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    while (ReadSome(deadline)) {
    }
    if (pid_ <= 0)
        return result_;
    if (out_ >= 0 || err_ >= 0)
        kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    result_.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result_;
}

ProgramResult RunProgram(std::vector<std::string> argv, std::chrono::milliseconds timeout)
{
    ChildProgram program(std::move(argv));
    return program.Finish(timeout);
}
