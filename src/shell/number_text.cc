/*
 * Turns a JSON number into text according to its stored type. Integers go straight to decimal
 * digits, while a double is first written in its shortest scientific form, then split into sign,
 * digits and exponent and laid out again in fixed or exponent notation.
 */
#include "shell/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace wexa {
namespace {

std::string float_text(double v) {
  if (!std::isfinite(v)) return "null";
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  if (ec != std::errc()) return "null";
  std::string_view sci(buf, static_cast<std::size_t>(end - buf));
  std::string out;
  if (sci.front() == '-') {
    out.push_back('-');
    sci.remove_prefix(1);
  }
  auto e = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e))
    if (c != '.') digits.push_back(c);
  // 1234.5 arrives as 1.2345e+03, leaving digits 12345 and exponent 3; atoi takes the sign and
  // leading zero.
  const int exponent = std::atoi(std::string(sci.substr(e + 1)).c_str());
  if (exponent >= -5 && exponent <= 15) {
    if (exponent >= 0) {
      auto whole = static_cast<std::size_t>(exponent) + 1;
      if (digits.size() < whole) digits.append(whole - digits.size(), '0');
      out += digits.substr(0, whole);
      out += '.';
      out += digits.size() > whole ? digits.substr(whole) : "0";
    } else {
      out += "0.";
      // 0.00025 has digits 25 and exponent -4, so three zeros go in front.
      out.append(static_cast<std::size_t>(-exponent - 1), '0');
      out += digits;
    }
    return out;
  }
  out += digits.front();
  if (digits.size() > 1) out += "." + digits.substr(1);
  out += exponent < 0 ? "e-" : "e+";
  out += std::to_string(std::abs(exponent));
  return out;
}

}  // namespace

std::string number_text(const json& number) {
  // Unsigned comes first because is_number_integer is true for it too, and values above the
  // int64_t maximum would not survive the signed read.
  if (number.is_number_unsigned()) return std::to_string(number.get<std::uint64_t>());
  if (number.is_number_integer()) return std::to_string(number.get<std::int64_t>());
  if (number.is_number_float()) return float_text(number.get<double>());
  return number.dump();
}

}  // namespace wexa
