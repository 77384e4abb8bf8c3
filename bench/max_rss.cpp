// max_rss COMMAND [ARG...]: runs the command with this program's standard
// streams and prints, on standard error after it ends, the largest resident
// set it reached (getrusage of the child, in kilobytes) and how it ended:
//
//   max_rss_kb=4060 status=0        (or signal=6)
//
// Exits with the command's own status, 128 + the signal's number when a
// signal ended it, or 127 when it could not be started.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: max_rss COMMAND [ARG...]\n", stderr);
    return 127;
  }
  const pid_t child = fork();
  if (child < 0) {
    std::perror("max_rss: fork");
    return 127;
  }
  if (child == 0) {
    execvp(argv[1], argv + 1);
    std::perror("max_rss: cannot run the command");
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child) {
    std::perror("max_rss: wait4");
    return 127;
  }
  if (WIFSIGNALED(status)) {
    std::fprintf(stderr, "max_rss_kb=%ld signal=%d\n", usage.ru_maxrss, WTERMSIG(status));
    return 128 + WTERMSIG(status);
  }
  std::fprintf(stderr, "max_rss_kb=%ld status=%d\n", usage.ru_maxrss, WEXITSTATUS(status));
  return WEXITSTATUS(status);
}
