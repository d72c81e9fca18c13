/*
 * Compares glibc's count of free heap bytes with a limit and trims the heap above it.
 */
#include "platform/free_memory.h"

#include <malloc.h>

namespace wexa {

std::size_t kept_free_bytes() { return mallinfo2().fordblks; }

bool release_free_memory(std::size_t slack) {
  if (kept_free_bytes() <= slack) return false;
  malloc_trim(0);
  return true;
}

}  // namespace wexa
