/*
 * Checks classify_address through both of its overloads, text and socket address. The first two
 * tests run tables of literal addresses, with rows on both sides of many range edges, so a wrong
 * prefix length shows up as a wrong kind. The last test builds sockaddr values by hand to cover
 * the branch on the address family and the byte order. The tests share no state and touch no
 * network.
 */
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
      {"::ffff:0:127.0.0.1", AddressKind::Loopback}, {"::ffff:0:7f00:1", AddressKind::Loopback},
      {"::ffff:0:10.1.2.3", AddressKind::Private},
      {"[::1]", AddressKind::Loopback},         {"not an address", AddressKind::Private},
      // Just outside the ranges.
      {"172.15.255.255", AddressKind::Public},  {"172.32.0.0", AddressKind::Public},
      {"100.63.255.255", AddressKind::Public},  {"100.128.0.0", AddressKind::Public},
      {"169.253.0.1", AddressKind::Public},     {"11.0.0.1", AddressKind::Public},
      {"93.184.216.34", AddressKind::Public},   {"223.255.255.255", AddressKind::Public},
      {"2606:4700::1111", AddressKind::Public}, {"::ffff:93.184.216.34", AddressKind::Public},
      {"::ffff:0:93.184.216.34", AddressKind::Public}, {"fe00::1", AddressKind::Public},
  };
  // The address is printed on failure because all rows share this one line, and EXPECT goes on to
  // the next row after a mismatch.
  for (const auto& c : cases) EXPECT_EQ(classify_address(std::string_view(c.address)), c.want) << c.address;
}

TEST(AddressGuard, RefusesEverySpecialPurposeRangeAndJudgesEmbeddedIpv4) {
  const struct { const char* address; AddressKind want; } cases[] = {
      // IPv4 special-purpose blocks, at their edges.
      {"192.0.0.0", AddressKind::Private},       {"192.0.0.255", AddressKind::Private},
      {"192.0.2.1", AddressKind::Private},       {"192.31.196.1", AddressKind::Private},
      {"192.52.193.1", AddressKind::Private},    {"192.88.99.1", AddressKind::Private},
      {"192.175.48.1", AddressKind::Private},    {"198.18.0.0", AddressKind::Private},
      {"198.19.255.255", AddressKind::Private},  {"198.51.100.7", AddressKind::Private},
      {"203.0.113.7", AddressKind::Private},     {"240.0.0.1", AddressKind::Private},
      {"254.255.255.255", AddressKind::Private},
      {"192.0.1.0", AddressKind::Public},        {"198.17.255.255", AddressKind::Public},
      {"198.20.0.0", AddressKind::Public},       {"203.0.114.0", AddressKind::Public},
      // IPv6 special-purpose blocks.
      {"64:ff9b:1::1", AddressKind::Private},    {"100::1", AddressKind::Private},
      {"100:0:0:1::1", AddressKind::Private},    {"2001::1", AddressKind::Private},
      {"2001:1ff:ffff::1", AddressKind::Private}, {"2001:db8::1", AddressKind::Private},
      {"2620:4f:8000::1", AddressKind::Private}, {"3fff::1", AddressKind::Private},
      {"3fff:fff::1", AddressKind::Private},     {"5f00::1", AddressKind::Private},
      {"2001:200::1", AddressKind::Public},      {"2001:db9::1", AddressKind::Public},
      {"3fff:1000::1", AddressKind::Public},     {"2620:4f:8001::1", AddressKind::Public},
      // NAT64, 6to4 and mapped forms are their IPv4 address.
      {"64:ff9b::7f00:1", AddressKind::Loopback}, {"64:ff9b::10.0.0.1", AddressKind::Private},
      {"64:ff9b::198.18.0.1", AddressKind::Private}, {"64:ff9b::93.184.216.34", AddressKind::Public},
      {"2002:7f00:1::", AddressKind::Loopback},  {"2002:c0a8:1::1", AddressKind::Private},
      {"2002:c612:1::1", AddressKind::Private},  {"2002:5db8:d822::1", AddressKind::Public},
      {"::ffff:198.18.0.1", AddressKind::Private}, {"::ffff:240.0.0.1", AddressKind::Private},
      {"::ffff:192.0.0.8", AddressKind::Private},
  };
  for (const auto& c : cases) EXPECT_EQ(classify_address(std::string_view(c.address)), c.want) << c.address;
}

TEST(AddressGuard, ReadsSocketAddressesAsConnected) {
  // inet_pton stores the address in network byte order, as a real socket address holds it, so this
  // also covers the ntohl in classify_address.
  sockaddr_in v4{};
  v4.sin_family = AF_INET;
  ::inet_pton(AF_INET, "192.168.0.7", &v4.sin_addr);
  EXPECT_EQ(classify_address(reinterpret_cast<sockaddr*>(&v4)), AddressKind::Private);

  // sockaddr_in6 is larger than sockaddr; the family must be set, since it decides how many bytes
  // classify_address copies from behind the pointer.
  sockaddr_in6 v6{};
  v6.sin6_family = AF_INET6;
  ::inet_pton(AF_INET6, "::ffff:127.0.0.1", &v6.sin6_addr);
  EXPECT_EQ(classify_address(reinterpret_cast<sockaddr*>(&v6)), AddressKind::Loopback);
  ::inet_pton(AF_INET6, "2606:4700::1111", &v6.sin6_addr);
  // The second inet_pton overwrites all 16 address bytes, so nothing of the mapped loopback
  // address remains from the check before.
  EXPECT_EQ(classify_address(reinterpret_cast<sockaddr*>(&v6)), AddressKind::Public);

  // A bare sockaddr is enough here: a family other than AF_INET and AF_INET6 is answered without
  // copying a larger structure from it.
  sockaddr unix_like{};
  unix_like.sa_family = AF_UNIX;
  EXPECT_EQ(classify_address(&unix_like), AddressKind::Private);
}

}  // namespace
}  // namespace wexa
