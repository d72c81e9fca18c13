#pragma once
// A self-signed certificate for the loopback test server, made fresh for each run so no key
// ever sits in the repository.
#include <filesystem>

namespace wexa::testing {

struct TestCertificate {
  std::filesystem::path cert_file;  // PEM; also the CA file a client trusts
  std::filesystem::path key_file;   // PEM private key
};

/// Writes a new EC P-256 key and a certificate for 127.0.0.1, ::1 and localhost into `folder`.
/// Throws std::runtime_error when OpenSSL refuses.
TestCertificate make_test_certificate(const std::filesystem::path& folder);

}  // namespace wexa::testing
