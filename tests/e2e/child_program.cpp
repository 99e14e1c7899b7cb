/*
 * Starts a program with its standard error, and on request its standard output, led into pipes,
 * and gathers what it writes until both pipes end or a deadline passes. WaitForError and Finish
 * share one reading step and one growing result, so text read while waiting is still in the final
 * result. Finish also reaps the child, after which no signal is sent to it.
 */
#include "child_program.h"

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using Clock = std::chrono::steady_clock;

ChildProgram::ChildProgram(std::vector<std::string> argv, Output output)
{
    int out[2];
    int err[2];
    // Close-on-exec keeps the pipe's own descriptors out of the new program. The copies dup2 makes
    // lack that flag, so standard output and error survive.
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
        return;
    pid_ = fork();
    if (pid_ == 0) {
        if (output == Output::Caught) {
            dup2(out[1], STDOUT_FILENO);
        } else if (output == Output::Full) {
            // Writes to this device fail as on a full disk. Nothing then reaches the output pipe,
            // so result_.out stays empty.
            const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
            dup2(full, STDOUT_FILENO);
        } else {
            close(STDOUT_FILENO);
        }
        dup2(err[1], STDERR_FILENO);
        std::vector<char*> args;
        for (std::string& a : argv)
            args.push_back(a.data());
        args.push_back(nullptr);
        execv(args[0], args.data());
        // Reached only if execv failed; the caller sees exit status 127.
        _exit(127);
    }
    // The parent must drop its write ends, or the pipes would never report their end.
    close(out[1]);
    close(err[1]);
    out_ = out[0];
    err_ = err[0];
}

ChildProgram::~ChildProgram()
{
    // Finish sets pid_ to -1 after reaping; kill with -1 would signal every process it may reach.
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
    // poll skips negative descriptors, so an output that has ended needs no special case.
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
    // Searches all text so far, so a match split over two reads is found.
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
    // An output still open means reading stopped early; without the kill, wait4 could block.
    if (out_ >= 0 || err_ >= 0)
        kill(pid_, SIGKILL);
    int status = 0;
    rusage usage{};
    // wait4 reports the times of this child alone.
    wait4(pid_, &status, 0, &usage);
    pid_ = -1;
    result_.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    result_.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    return result_;
}

ProgramResult RunProgram(std::vector<std::string> argv, std::chrono::milliseconds timeout, Output output)
{
    ChildProgram program(std::move(argv), output);
    return program.Finish(timeout);
}
