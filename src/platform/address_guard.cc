#include "platform/address_guard.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

namespace wexa {
namespace {

struct V4Range {
  std::uint32_t net;
  int bits;
};

// Every range of IANA's IPv4 special-purpose registry, and multicast and the reserved block:
// none is an address on the web a note's link or a page could need.
constexpr V4Range kSpecialV4[] = {
    {0x00000000, 8},   // "this network", 0.0.0.0 included
    {0x0A000000, 8},   // 10/8
    {0x64400000, 10},  // 100.64/10, carrier-grade NAT
    {0xA9FE0000, 16},  // 169.254/16, link-local
    {0xAC100000, 12},  // 172.16/12
    {0xC0000000, 24},  // 192.0.0/24, protocol assignments
    {0xC0000200, 24},  // 192.0.2/24, documentation
    {0xC01FC400, 24},  // 192.31.196/24, AS112
    {0xC034C100, 24},  // 192.52.193/24, AMT
    {0xC0586300, 24},  // 192.88.99/24, the old 6to4 relays
    {0xC0A80000, 16},  // 192.168/16
    {0xC0AF3000, 24},  // 192.175.48/24, AS112 delegation
    {0xC6120000, 15},  // 198.18/15, benchmarking
    {0xC6336400, 24},  // 198.51.100/24, documentation
    {0xCB007100, 24},  // 203.0.113/24, documentation
    {0xE0000000, 4},   // 224/4, multicast
    {0xF0000000, 4},   // 240/4, reserved, 255.255.255.255 included
};

AddressKind classify_v4(std::uint32_t a) {  // host byte order
  auto in = [a](const V4Range& r) {
    std::uint32_t mask = r.bits == 0 ? 0 : ~std::uint32_t{0} << (32 - r.bits);
    return (a & mask) == r.net;
  };
  if (in({0x7F000000, 8})) return AddressKind::Loopback;
  for (const auto& r : kSpecialV4)
    if (in(r)) return AddressKind::Private;
  return AddressKind::Public;
}

struct V6Range {
  std::uint8_t prefix[16];
  int bits;
};

// IANA's IPv6 special-purpose registry and multicast, without the forms that carry an IPv4
// address (mapped, translated, compatible, NAT64, 6to4), which are judged by that address instead.
constexpr V6Range kSpecialV6[] = {
    {{0x00, 0x64, 0xFF, 0x9B, 0x00, 0x01}, 48},  // 64:ff9b:1::/48, local-use NAT64
    {{0x01, 0x00}, 64},                          // 100::/64, discard-only
    {{0x01, 0x00, 0, 0, 0, 0, 0, 0x01}, 64},     // 100:0:0:1::/64, dummy prefix
    {{0x20, 0x01, 0x00, 0x00}, 23},              // 2001::/23, protocol assignments, Teredo included
    {{0x20, 0x01, 0x0D, 0xB8}, 32},              // 2001:db8::/32, documentation
    {{0x26, 0x20, 0x00, 0x4F, 0x80, 0x00}, 48},  // 2620:4f:8000::/48, AS112 delegation
    {{0x3F, 0xFF}, 20},                          // 3fff::/20, documentation
    {{0x5F, 0x00}, 16},                          // 5f00::/16, segment routing
    {{0xFC}, 7},                                 // fc00::/7, unique-local
    {{0xFE, 0x80}, 10},                          // fe80::/10, link-local
    {{0xFE, 0xC0}, 10},                          // fec0::/10, old site-local
    {{0xFF}, 8},                                 // ff00::/8, multicast
};

bool in_v6(const std::uint8_t (&b)[16], const V6Range& r) {
  for (int bit = 0; bit < r.bits; bit += 8) {
    const int take = std::min(8, r.bits - bit);
    const std::uint8_t mask = static_cast<std::uint8_t>(0xFF << (8 - take));
    if ((b[bit / 8] & mask) != (r.prefix[bit / 8] & mask)) return false;
  }
  return true;
}

std::uint32_t v4_at(const std::uint8_t (&b)[16], int at) {
  return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) | (std::uint32_t{b[at + 2]} << 8) | b[at + 3];
}

AddressKind classify_v6(const std::uint8_t (&b)[16]) {
  bool first10_zero = true;
  for (int i = 0; i < 10; ++i) first10_zero = first10_zero && b[i] == 0;
  if (first10_zero && b[10] == 0xFF && b[11] == 0xFF) return classify_v4(v4_at(b, 12));  // ::ffff:a.b.c.d
  const bool first8_zero = std::all_of(b, b + 8, [](std::uint8_t x) { return x == 0; });
  if (first8_zero && b[8] == 0xFF && b[9] == 0xFF && b[10] == 0 && b[11] == 0)
    return classify_v4(v4_at(b, 12));  // ::ffff:0:a.b.c.d, IPv4-translated
  if (first10_zero && b[10] == 0 && b[11] == 0) {
    std::uint32_t low = v4_at(b, 12);
    if (low == 1) return AddressKind::Loopback;  // ::1
    if (low == 0) return AddressKind::Private;   // ::
    return classify_v4(low);                     // ::a.b.c.d, the old compatible form
  }
  if (in_v6(b, {{0x00, 0x64, 0xFF, 0x9B}, 96})) return classify_v4(v4_at(b, 12));  // 64:ff9b::a.b.c.d, NAT64
  if (in_v6(b, {{0x20, 0x02}, 16})) return classify_v4(v4_at(b, 2));             // 2002:aabb:ccdd::, 6to4
  for (const auto& r : kSpecialV6)
    if (in_v6(b, r)) return AddressKind::Private;
  return AddressKind::Public;
}

}  // namespace

AddressKind classify_address(const sockaddr* address) {
  if (address == nullptr) return AddressKind::Private;
  if (address->sa_family == AF_INET) {
    sockaddr_in v4;
    std::memcpy(&v4, address, sizeof v4);
    return classify_v4(ntohl(v4.sin_addr.s_addr));
  }
  if (address->sa_family == AF_INET6) {
    sockaddr_in6 v6;
    std::memcpy(&v6, address, sizeof v6);
    std::uint8_t bytes[16];
    std::memcpy(bytes, &v6.sin6_addr, 16);
    return classify_v6(bytes);
  }
  return AddressKind::Private;
}

AddressKind classify_address(std::string_view text) {
  std::string s(text);
  if (s.size() > 2 && s.front() == '[' && s.back() == ']') s = s.substr(1, s.size() - 2);
  in_addr v4;
  if (::inet_pton(AF_INET, s.c_str(), &v4) == 1) return classify_v4(ntohl(v4.s_addr));
  in6_addr v6;
  if (::inet_pton(AF_INET6, s.c_str(), &v6) == 1) {
    std::uint8_t bytes[16];
    std::memcpy(bytes, &v6, 16);
    return classify_v6(bytes);
  }
  return AddressKind::Private;
}

}  // namespace wexa
