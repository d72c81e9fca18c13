#pragma once
// Handing the allocator's free memory back to the system.
#include <cstddef>

namespace wexa {

/// When the allocator holds more than `slack` bytes freed but kept, gives back what it can and
/// answers true. Commands read whole vaults on worker threads, and glibc keeps what each of them
/// freed in that thread's arena, so an idle core would otherwise stay as large as its largest
/// command made it.
bool release_free_memory(std::size_t slack = std::size_t{8} << 20);

/// The bytes the allocator holds freed but kept, over all its arenas.
std::size_t kept_free_bytes();

}  // namespace wexa
