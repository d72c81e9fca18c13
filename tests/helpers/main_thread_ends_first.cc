// A stand-in package manager whose main thread ends before the process does: `--version` answers
// at once; anything else prints $WEXA_HELPER_LINE, ends the main thread and leaves a second one
// that exits the process with code 3 after 300 ms. Meanwhile /proc shows the leader as a zombie
// while the kernel does not yet report its exit to the parent.
#include <pthread.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
    std::puts("1.0.0");
    return 0;
  }
  if (const char* line = std::getenv("WEXA_HELPER_LINE")) std::puts(line);
  std::fflush(stdout);
  std::thread([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::_Exit(3);
  }).detach();
  pthread_exit(nullptr);
}
