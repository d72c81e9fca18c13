#include "links/byte_find.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace wexa {

namespace {

// Whether the bytes of `term` between its first and its last stand at `at`, the first and last
// known to: short middles, the common case, are compared without a call.
inline bool middle_matches(const char* at, std::string_view term) {
  const std::size_t m = term.size();
  if (m <= 2) return true;
  if (m > 18) return std::memcmp(at + 1, term.data() + 1, m - 2) == 0;
  for (std::size_t j = 1; j + 1 < m; ++j)
    if (at[j] != term[j]) return false;
  return true;
}

// Calls `found(at)` for each place, from `from` on in order, where `term` (at least one byte)
// stands, until it answers false. Sixteen places are tried at once by the term's first and
// last bytes, so a common first letter does not stop the scan at every place it stands.
template <typename Found>
void each_place(std::string_view text, std::string_view term, std::size_t from, Found&& found) {
  const std::size_t m = term.size();
  if (text.size() < m || from > text.size() - m) return;
  const char* s = text.data();
  const std::size_t end = text.size() - m + 1;  // the places a match can start: [from, end)
  std::size_t i = from;
#if defined(__SSE2__)
  const __m128i first = _mm_set1_epi8(term[0]);
  const __m128i last = _mm_set1_epi8(term[m - 1]);
  for (; i + 16 <= end; i += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + m - 1));
    auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last))));
    for (; mask != 0; mask &= mask - 1) {
      const std::size_t at = i + static_cast<std::size_t>(__builtin_ctz(mask));
      if (middle_matches(s + at, term) && !found(at)) return;
    }
  }
#endif
  for (; i < end; ++i)
    if (s[i] == term[0] && s[i + m - 1] == term[m - 1] && middle_matches(s + i, term) && !found(i)) return;
}

}  // namespace

std::size_t find_bytes(std::string_view text, std::string_view term, std::size_t from) {
  const std::size_t m = term.size();
  if (m == 0) return from <= text.size() ? from : std::string_view::npos;
  if (m == 1) {
    if (from >= text.size()) return std::string_view::npos;
    const void* at = std::memchr(text.data() + from, term[0], text.size() - from);
    return at ? static_cast<std::size_t>(static_cast<const char*>(at) - text.data()) : std::string_view::npos;
  }
  std::size_t out = std::string_view::npos;
  each_place(text, term, from, [&](std::size_t at) {
    out = at;
    return false;
  });
  return out;
}

std::size_t count_bytes(std::string_view text, std::string_view term) {
  // One pass over the text: a place that starts inside the last match counted is passed over.
  if (term.empty()) return 0;
  std::size_t n = 0, next = 0;
  each_place(text, term, 0, [&](std::size_t at) {
    if (at >= next) {
      ++n;
      next = at + term.size();
    }
    return true;
  });
  return n;
}

std::size_t count_byte(std::string_view text, char c) {
  const char* s = text.data();
  std::size_t i = 0, n = 0;
#if defined(__SSE2__)
  // Each match subtracts -1 from its byte of `counts`; up to 255 blocks fit a byte before the
  // bytes are summed.
  const __m128i wanted = _mm_set1_epi8(c);
  const __m128i zero = _mm_setzero_si128();
  while (i + 16 <= text.size()) {
    __m128i counts = zero;
    for (int block = 0; block < 255 && i + 16 <= text.size(); ++block, i += 16) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
      counts = _mm_sub_epi8(counts, _mm_cmpeq_epi8(a, wanted));
    }
    const __m128i sums = _mm_sad_epu8(counts, zero);
    n += static_cast<std::size_t>(_mm_cvtsi128_si64(sums)) + static_cast<std::size_t>(_mm_extract_epi16(sums, 4));
  }
#endif
  for (; i < text.size(); ++i) n += s[i] == c;
  return n;
}

}  // namespace wexa
