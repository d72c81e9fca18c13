#pragma once
// libvips, opened the first time an image is shrunk. Linked into the programs, it and the twenty
// libraries it brings (TIFF, OpenEXR, HDF5, FITS, ...) were loaded and relocated at every start
// before main ran, holding back the window's first frame for a feature no start uses.
#include <expected>
#include <string>

#include <vips/vips.h>

namespace wexa {

// The libvips calls the shrink makes, each named without its vips_ prefix.
#define WEXA_VIPS_CALLS(X)                                                                                \
  X(init) X(operation_block_set) X(cache_set_max) X(error_clear) X(jpegload_buffer) X(pngload_buffer)     \
  X(webpload_buffer) X(image_get_typeof) X(icc_transform) X(image_guess_interpretation) X(colourspace)    \
  X(cast) X(jpegsave_buffer) X(pngsave_buffer) X(webpsave_buffer) X(image_get_n_pages)                   \
  X(image_get_orientation) X(resize) X(gravity) X(image_copy_memory) X(autorot)

struct VipsLibrary {
#define WEXA_VIPS_POINTER(name) decltype(&::vips_##name) name = nullptr;
  WEXA_VIPS_CALLS(WEXA_VIPS_POINTER)
#undef WEXA_VIPS_POINTER
};

/// The library of the ABI the headers describe, opened and started once (later calls answer the
/// first outcome); the error says why it could not be.
const std::expected<const VipsLibrary*, std::string>& vips_library();

}  // namespace wexa
