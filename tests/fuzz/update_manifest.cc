// Wexa's release manifest, as the update check reads what the release server sends.
#include "context/update_check.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto offer = wexa::read_update_manifest(wexa::fuzz::as_text(data, size));
  if (offer && offer->version.empty()) __builtin_trap();
  return 0;
}
