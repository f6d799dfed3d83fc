// The console's guardian, the helper process that gives the console back after a death nothing in
// the program can see: it must outlive whatever ends the program's job, and end once it has
// done its work. The "terminal" here is a pipe, on which the console's ioctls fail harmlessly.

#include "runtime/kms/ConsoleRestore.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <linux/kd.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A program of its own job that has armed the restore, waiting to be ended.
pid_t StartArmedProgram()
{
    int ready[2];
    if (pipe(ready) != 0)
        return -1;
    const pid_t program = fork();
    if (program == 0) {
        setpgid(0, 0);
        // As a program with no handlers of its own: the signals end it.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        for (const int signal : { SIGHUP, SIGINT, SIGTERM })
            std::signal(signal, SIG_DFL);
        int terminal[2];
        if (pipe(terminal) != 0)
            _exit(2);
        runtime::ArmConsoleRestore(terminal[0], 63, K_UNICODE);
        (void)!write(ready[1], "x", 1);
        for (;;)
            pause();
    }
    char word = 0;
    close(ready[1]);
    const bool armed = program > 0 && read(ready[0], &word, 1) == 1;
    close(ready[0]);
    return armed ? program : -1;
}

TEST(ConsoleGuardian, OutlivesWhatEndsTheProgramsJobAndEndsAfterIt)
{
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    const struct {
        const char* what;
        int signal;
    } endings[] = {
        { "the job's terminal hung up", SIGHUP },
        { "Ctrl+C", SIGINT },
        { "a service manager's stop", SIGTERM },
        { "the whole job killed", SIGKILL },
    };
    for (const auto& ending : endings) {
        SCOPED_TRACE(ending.what);
        const pid_t program = StartArmedProgram();
        ASSERT_GT(program, 0);
        ASSERT_EQ(kill(-program, ending.signal), 0);
        int status = 0;
        ASSERT_EQ(waitpid(program, &status, 0), program);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == ending.signal);
        // The guardian, left to this process: it has seen the program go, and ends by itself.
        const pid_t guardian = waitpid(-1, &status, 0);
        ASSERT_GT(guardian, 0) << std::strerror(errno);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << (WIFSIGNALED(status) ? std::string("it was ended by ") + strsignal(WTERMSIG(status))
                                    : "status " + std::to_string(status));
    }
    prctl(PR_SET_CHILD_SUBREAPER, 0);
}

}
