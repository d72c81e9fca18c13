// bench_gen_vault [--sized] N DIR: writes the generated vault of the link benchmarks (N notes of
// about 5 KB, 10 links each), or with --sized the vault of real-sized notes in about 1,500
// folders, into DIR, for trying the app or other tools on the same vault.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/gen_vault.h"

int main(int argc, char** argv) {
  const bool sized = argc == 4 && std::string(argv[1]) == "--sized";
  if (sized) ++argv, --argc;
  if (argc != 3) {
    std::fprintf(stderr, "usage: bench_gen_vault [--sized] N DIR\n");
    return 2;
  }
  const long n = std::strtol(argv[1], nullptr, 10);
  if (n <= 0) {
    std::fprintf(stderr, "N must be a positive number\n");
    return 2;
  }
  if (sized)
    wexa::bench::generate_sized_vault(argv[2], static_cast<std::size_t>(n));
  else
    wexa::bench::generate_vault(argv[2], static_cast<std::size_t>(n));
  std::printf("%ld notes written to %s\n", n, argv[2]);
  return 0;
}
