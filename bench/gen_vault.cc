// bench_gen_vault N DIR: writes the generated vault of the link benchmarks (N notes of about
// 5 KB, 10 links each) into DIR, for trying the app or other tools on the same vault.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/gen_vault.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: bench_gen_vault N DIR\n");
    return 2;
  }
  const long n = std::strtol(argv[1], nullptr, 10);
  if (n <= 0) {
    std::fprintf(stderr, "N must be a positive number\n");
    return 2;
  }
  wexa::bench::generate_vault(argv[2], static_cast<std::size_t>(n));
  std::printf("%ld notes written to %s\n", n, argv[2]);
  return 0;
}
