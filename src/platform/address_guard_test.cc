#include "platform/address_guard.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <gtest/gtest.h>

namespace wexa {
namespace {

TEST(AddressGuard, RefusesThisComputerAndPrivateNetworks) {
  const struct { const char* address; AddressKind want; } cases[] = {
      {"127.0.0.1", AddressKind::Loopback},     {"127.255.0.9", AddressKind::Loopback},
      {"::1", AddressKind::Loopback},           {"::ffff:127.0.0.1", AddressKind::Loopback},
      {"10.0.0.1", AddressKind::Private},       {"10.255.255.255", AddressKind::Private},
      {"172.16.0.1", AddressKind::Private},     {"172.31.255.254", AddressKind::Private},
      {"192.168.1.1", AddressKind::Private},    {"169.254.169.254", AddressKind::Private},
      {"100.64.0.1", AddressKind::Private},     {"100.127.255.255", AddressKind::Private},
      {"0.0.0.0", AddressKind::Private},        {"0.1.2.3", AddressKind::Private},
      {"::", AddressKind::Private},             {"224.0.0.1", AddressKind::Private},
      {"239.255.255.250", AddressKind::Private}, {"255.255.255.255", AddressKind::Private},
      {"fe80::1", AddressKind::Private},        {"febf::1", AddressKind::Private},
      {"fc00::1", AddressKind::Private},        {"fd12:3456::1", AddressKind::Private},
      {"ff02::1", AddressKind::Private},        {"::ffff:10.1.2.3", AddressKind::Private},
      {"::ffff:192.168.0.1", AddressKind::Private}, {"::10.1.2.3", AddressKind::Private},
      {"[::1]", AddressKind::Loopback},         {"not an address", AddressKind::Private},
      // Just outside the ranges.
      {"172.15.255.255", AddressKind::Public},  {"172.32.0.0", AddressKind::Public},
      {"100.63.255.255", AddressKind::Public},  {"100.128.0.0", AddressKind::Public},
      {"169.253.0.1", AddressKind::Public},     {"11.0.0.1", AddressKind::Public},
      {"93.184.216.34", AddressKind::Public},   {"223.255.255.255", AddressKind::Public},
      {"2606:4700::1111", AddressKind::Public}, {"::ffff:93.184.216.34", AddressKind::Public},
      {"fe00::1", AddressKind::Public},
  };
  for (const auto& c : cases) EXPECT_EQ(classify_address(std::string_view(c.address)), c.want) << c.address;
}

TEST(AddressGuard, ReadsSocketAddressesAsConnected) {
  sockaddr_in v4{};
  v4.sin_family = AF_INET;
  ::inet_pton(AF_INET, "192.168.0.7", &v4.sin_addr);
  EXPECT_EQ(classify_address(reinterpret_cast<sockaddr*>(&v4)), AddressKind::Private);

  sockaddr_in6 v6{};
  v6.sin6_family = AF_INET6;
  ::inet_pton(AF_INET6, "::ffff:127.0.0.1", &v6.sin6_addr);
  EXPECT_EQ(classify_address(reinterpret_cast<sockaddr*>(&v6)), AddressKind::Loopback);
  ::inet_pton(AF_INET6, "2001:db8::1", &v6.sin6_addr);
  EXPECT_EQ(classify_address(reinterpret_cast<sockaddr*>(&v6)), AddressKind::Public);

  sockaddr unix_like{};
  unix_like.sa_family = AF_UNIX;
  EXPECT_EQ(classify_address(&unix_like), AddressKind::Private);
}

}  // namespace
}  // namespace wexa
