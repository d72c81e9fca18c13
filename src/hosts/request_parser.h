#pragma once
// The loopback host's HTTP request parser: the library's own, with the trailer of a chunked body
// held to the head's bound. The library stores a field of 64 KiB or more by throwing from inside
// the read, which no handler of the connection could catch; here such a field is an error of the
// request, and the connection answers it with a status.
#include <cstdint>

#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

namespace wexa {

class RequestParser : public boost::beast::http::request_parser<boost::beast::http::string_body> {
 public:
  explicit RequestParser(std::uint32_t head_limit) : head_limit_(head_limit) { header_limit(head_limit); }

 private:
  void on_field_impl(boost::beast::http::field name, boost::beast::string_view name_string,
                     boost::beast::string_view value, boost::beast::error_code& ec) override {
    // The head is already held to its bound by the library; the trailer comes after it.
    if (is_header_done()) trailer_bytes_ += name_string.size() + value.size() + 4;
    // The library stores a name and a value in 16-bit lengths.
    constexpr std::size_t kLargestField = 0xFFFF - 2;
    if (trailer_bytes_ > head_limit_ || name_string.size() >= kLargestField || value.size() >= kLargestField) {
      ec = boost::beast::http::error::header_limit;
      return;
    }
    try {
      get().insert(name, name_string, value);
    } catch (const std::exception&) {
      ec = boost::beast::http::error::header_limit;
    }
  }

  std::uint64_t head_limit_;
  std::uint64_t trailer_bytes_ = 0;
};

}  // namespace wexa
