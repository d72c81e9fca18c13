#pragma once
// Which network addresses the core may fetch from. A page or a redirect must not turn the app
// into a tool for probing this computer or the user's private network.
#include <sys/socket.h>

#include <string_view>

namespace wexa {

enum class AddressKind {
  Public,
  Loopback,  // 127.0.0.0/8, ::1
  Private,   // private, link-local, CGNAT, unique-local, unspecified, multicast, broadcast
};

/// The kind of an IPv4 or IPv6 socket address; IPv4-mapped (::ffff:a.b.c.d) and IPv4-compatible
/// (::a.b.c.d) forms are judged by their IPv4 address. Any other family counts as Private.
AddressKind classify_address(const sockaddr* address);

/// The same for an address written as text ("10.0.0.1", "fe80::1"); text that is no IP address
/// counts as Private.
AddressKind classify_address(std::string_view text);

/// The sentence a refused address answers.
inline constexpr std::string_view kAddressRefused =
    "that address is on this computer or a private network, so Wexa will not fetch it";

}  // namespace wexa
