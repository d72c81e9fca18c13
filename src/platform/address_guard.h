#pragma once
// Which network addresses the core may fetch from. A page or a redirect must not turn the app
// into a tool for probing this computer or the user's private network.
#include <sys/socket.h>

#include <string_view>

namespace wexa {

enum class AddressKind {
  Public,
  Loopback,  // 127.0.0.0/8, ::1
  Private,   // every other special-purpose range of IANA's registries, multicast and reserved
};

/// The kind of an IPv4 or IPv6 socket address; IPv4-mapped (::ffff:a.b.c.d), IPv4-compatible
/// (::a.b.c.d), NAT64 (64:ff9b::a.b.c.d) and 6to4 (2002:aabb:ccdd::) forms are judged by their
/// IPv4 address. Any other family counts as Private.
AddressKind classify_address(const sockaddr* address);

/// The same for an address written as text ("10.0.0.1", "fe80::1"); text that is no IP address
/// counts as Private.
AddressKind classify_address(std::string_view text);

/// The sentence a refused address answers.
inline constexpr std::string_view kAddressRefused =
    "that address is on this computer or a private network, so Wexa will not fetch it";

}  // namespace wexa
