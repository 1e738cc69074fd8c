// Runs a program and prints its peak resident memory in KiB (wait4's ru_maxrss), its
// output and errors sent to /dev/null. A launcher of its own, so that the peak is the
// program's: a child shares its parent's memory until exec, and the kernel keeps the
// larger peak, so a figure taken from a large parent (Python) would be the parent's.
// Usage: bench_peak_memory PROGRAM [ARGUMENT...]; exit code: the program's.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_peak_memory PROGRAM [ARGUMENT...]\n");
    return 2;
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int devnull = ::open("/dev/null", O_WRONLY);
    ::dup2(devnull, 1);
    ::dup2(devnull, 2);
    ::execv(argv[1], argv + 1);
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid) return 125;
  std::printf("%ld\n", usage.ru_maxrss);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
