#include "platform/address_guard.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace wexa {
namespace {

AddressKind classify_v4(std::uint32_t a) {  // host byte order
  auto in = [a](std::uint32_t net, int bits) {
    std::uint32_t mask = bits == 0 ? 0 : ~std::uint32_t{0} << (32 - bits);
    return (a & mask) == net;
  };
  if (in(0x7F000000, 8)) return AddressKind::Loopback;
  if (in(0x00000000, 8) ||   // "this network", 0.0.0.0 included
      in(0x0A000000, 8) ||   // 10/8
      in(0x64400000, 10) ||  // 100.64/10, carrier-grade NAT
      in(0xA9FE0000, 16) ||  // 169.254/16, link-local
      in(0xAC100000, 12) ||  // 172.16/12
      in(0xC0A80000, 16) ||  // 192.168/16
      in(0xE0000000, 4) ||   // 224/4, multicast
      a == 0xFFFFFFFF)       // limited broadcast
    return AddressKind::Private;
  return AddressKind::Public;
}

AddressKind classify_v6(const std::uint8_t (&b)[16]) {
  bool first10_zero = true;
  for (int i = 0; i < 10; ++i) first10_zero = first10_zero && b[i] == 0;
  auto v4_at_end = [&b] {
    return (std::uint32_t{b[12]} << 24) | (std::uint32_t{b[13]} << 16) | (std::uint32_t{b[14]} << 8) | b[15];
  };
  if (first10_zero && b[10] == 0xFF && b[11] == 0xFF) return classify_v4(v4_at_end());  // ::ffff:a.b.c.d
  if (first10_zero && b[10] == 0 && b[11] == 0) {
    std::uint32_t low = v4_at_end();
    if (low == 1) return AddressKind::Loopback;  // ::1
    if (low == 0) return AddressKind::Private;   // ::
    return classify_v4(low);                     // ::a.b.c.d, the old compatible form
  }
  if (b[0] == 0xFF) return AddressKind::Private;                      // ff00::/8, multicast
  if ((b[0] & 0xFE) == 0xFC) return AddressKind::Private;             // fc00::/7, unique-local
  if (b[0] == 0xFE && (b[1] & 0xC0) == 0x80) return AddressKind::Private;  // fe80::/10, link-local
  if (b[0] == 0xFE && (b[1] & 0xC0) == 0xC0) return AddressKind::Private;  // fec0::/10, old site-local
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
