#pragma once
// Whether something accepts TCP connections on a local port.
#include <chrono>
#include <cstdint>

namespace wexa {

/// Resolves "localhost" and tries each address in the order given, at most `limit` each
/// (non-blocking connect, then poll for writability). Nothing is sent.
bool probe_port(std::uint16_t port, std::chrono::milliseconds limit = std::chrono::milliseconds(300));

}  // namespace wexa
