/*
 * Makes a wide photo narrower in place with libvips. shrink_image confines the path, reads the
 * file and passes its bytes to shrink_bytes, which decodes, converts to sRGB, resizes, turns
 * upright and encodes. Each stage gives an empty optional on failure, and that ends as a null
 * answer with the file left alone; errors are kept for confinement, a library that does not open
 * and a failed write. libvips computes pixels only when they are asked for, so the input bytes
 * must outlive the images built on them.
 */
#include "media/shrink.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include <vips/vips.h>

#include "media/import.h"
#include "media/new_image.h"
#include "media/vips_library.h"
#include "vault/gate.h"

namespace wexa {
namespace {

// A double, and compared with a product of doubles, so that width × height cannot overflow an int.
constexpr double kMaxPixels = 200e6;

enum class Format { Jpeg, Png, Webp };

std::optional<Format> format_of(const std::string& ext) {
  if (ext == "jpg" || ext == "jpeg") return Format::Jpeg;
  if (ext == "png") return Format::Png;
  if (ext == "webp") return Format::Webp;
  return std::nullopt;
}

// Called only once shrink_image has found the library open.
const VipsLibrary& vips() { return **vips_library(); }

// Gives back one reference. An image made from this one holds its own reference to it, so an
// earlier stage can be released while a later one still has to read from it.
struct Unref {
  void operator()(VipsImage* image) const { g_object_unref(image); }
};
using Image = std::unique_ptr<VipsImage, Unref>;

// One step of the pipeline: the new image, or nothing after a libvips failure.
template <typename Step>
std::optional<Image> step(Step&& run) {
  // The callback answers libvips' status code, where 0 is success. The error text is cleared after
  // a failure because libvips keeps adding to one buffer.
  VipsImage* out = nullptr;
  if (run(&out) != 0 || out == nullptr) {
    vips().error_clear();
    return std::nullopt;
  }
  return Image(out);
}

// `shrink` is the JPEG decoder's own reduction (1, 2, 4 or 8), the cheap part of a big resize.
// Pixels are decoded top to bottom as the resize asks for them, never held whole.
std::optional<Image> load(Format format, const std::string& bytes, int shrink) {
  // The loader reads from this memory without copying it, so `bytes` must stay alive and unchanged
  // until the last pixel has been computed.
  const void* data = bytes.data();
  std::size_t size = bytes.size();
  const auto access = VIPS_ACCESS_SEQUENTIAL;
  // A file cut off halfway must fail; otherwise the missing part would be filled in and written
  // over the original.
  const auto fail_on = VIPS_FAIL_ON_TRUNCATED;
  return step([&](VipsImage** out) {
    switch (format) {
      case Format::Jpeg:
        return vips().jpegload_buffer(const_cast<void*>(data), size, out, "shrink", shrink, "access", access,
                                      "fail_on", fail_on, nullptr);
      case Format::Png:
        return vips().pngload_buffer(const_cast<void*>(data), size, out, "access", access, "fail_on", fail_on, nullptr);
      case Format::Webp:
        return vips().webpload_buffer(const_cast<void*>(data), size, out, "access", access, "fail_on", fail_on,
                                      nullptr);
    }
    return -1;
  });
}

// An APNG carries an acTL chunk before its first IDAT; the PNG loader would quietly take frame one.
bool is_animated_png(const std::string& bytes) {
  // Chunks start after the 8-byte signature. Each has 4 bytes of length, 4 of type, the data and 4
  // of checksum, so a 13-byte IHDR moves `at` from 8 to 33. A length that points past the end just
  // ends the loop.
  std::size_t at = 8;
  while (at + 8 <= bytes.size()) {
    // Going through unsigned char keeps bytes from 0x80 up from turning negative and spoiling the
    // sum.
    auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])); };
    std::uint32_t length = (byte(at) << 24) | (byte(at + 1) << 16) | (byte(at + 2) << 8) | byte(at + 3);
    std::string_view type(bytes.data() + at + 4, 4);
    if (type == "acTL") return true;
    if (type == "IDAT") return false;
    at += 12 + static_cast<std::size_t>(length);
  }
  return false;
}

// The canvas works in 8-bit sRGB: embedded profiles (CMYK included) are applied, 16-bit and grey
// images become 8-bit RGB.
std::optional<Image> to_srgb(Image image) {
  // The profile describes the stored values, so it has to be applied before any other conversion
  // changes them.
  if (vips().image_get_typeof(image.get(), VIPS_META_ICC_NAME) != 0) {
    auto converted = step([&](VipsImage** out) {
      return vips().icc_transform(image.get(), out, "srgb", "embedded", TRUE, "intent", VIPS_INTENT_PERCEPTUAL,
                                  nullptr);
    });
    if (!converted) return std::nullopt;
    image = std::move(*converted);
  }
  if (vips().image_guess_interpretation(image.get()) != VIPS_INTERPRETATION_sRGB) {
    auto converted =
        step([&](VipsImage** out) { return vips().colourspace(image.get(), out, VIPS_INTERPRETATION_sRGB, nullptr); });
    if (!converted) return std::nullopt;
    image = std::move(*converted);
  }
  if (image->BandFmt != VIPS_FORMAT_UCHAR) {
    auto cast = step([&](VipsImage** out) { return vips().cast(image.get(), out, VIPS_FORMAT_UCHAR, nullptr); });
    if (!cast) return std::nullopt;
    image = std::move(*cast);
  }
  return image;
}

std::optional<std::string> encode(Format format, VipsImage* image, int quality) {
  void* buffer = nullptr;
  std::size_t length = 0;
  int rc = -1;
  switch (format) {
    case Format::Jpeg:
      rc = vips().jpegsave_buffer(image, &buffer, &length, "Q", quality, "strip", TRUE, nullptr);
      break;
    case Format::Png:
      // PNG has no use for `quality`: the level 6 changes only size and time, not pixels.
      rc = vips().pngsave_buffer(image, &buffer, &length, "compression", 6, "strip", TRUE, nullptr);
      break;
    case Format::Webp:
      rc = vips().webpsave_buffer(image, &buffer, &length, "Q", quality, "strip", TRUE, nullptr);
      break;
  }
  if (rc != 0 || buffer == nullptr) {
    vips().error_clear();
    return std::nullopt;
  }
  // The buffer belongs to the caller and comes from GLib's allocator, so it is copied and then
  // released with g_free.
  std::string bytes(static_cast<const char*>(buffer), length);
  g_free(buffer);
  return bytes;
}

std::optional<std::string> read_whole(const std::filesystem::path& file) {
  int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st;
  std::optional<std::string> bytes;
  // Anything but a regular file gives no bytes, and so does one that became shorter than the size
  // just seen.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    std::string data(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t got = 0;
    while (got < data.size()) {
      ssize_t n = ::read(fd, data.data() + got, data.size() - got);
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    if (got == data.size()) bytes = std::move(data);
  }
  ::close(fd);
  return bytes;
}

// All sizes are those of the upright picture; `from` is its width before shrinking.
struct Shrunk {
  std::string bytes;
  int width;
  int height;
  int from;
};

std::optional<Shrunk> shrink_bytes(Format format, const std::string& input, int max_width, int quality) {
  if (format == Format::Png && is_animated_png(input)) return std::nullopt;
  // Opening gives the true size before any pixel is decoded, which lets the checks below turn an
  // image away cheaply.
  auto header = load(format, input, 1);
  if (!header) return std::nullopt;
  if (vips().image_get_n_pages(header->get()) > 1) return std::nullopt;
  const int raw_w = header->get()->Xsize, raw_h = header->get()->Ysize;
  if (static_cast<double>(raw_w) * raw_h > kMaxPixels) return std::nullopt;
  const int orientation = vips().image_get_orientation(header->get());
  // Orientations 5 to 8 include a quarter turn. With tag 6, a stored 4000 × 3000 is seen as 3000 ×
  // 4000, so the width to compare is 3000.
  const bool turned = orientation >= 5 && orientation <= 8;
  const int w = turned ? raw_h : raw_w, h = turned ? raw_w : raw_h;
  if (w <= max_width) return std::nullopt;
  const int new_w = max_width;
  // A 4001 × 3 strip at 2400 gives 1.8, rounded to 2; a 5000 × 1 line gives 0.48, rounded to 0 and
  // raised to 1.
  const int new_h = std::max(1, static_cast<int>(std::lround(static_cast<double>(h) * max_width / w)));

  // The resize works on the stored pixels, before the turn: the target in that orientation.
  const int want_w = turned ? new_h : new_w, want_h = turned ? new_w : new_h;
  std::optional<Image> image;
  if (format == Format::Jpeg) {
    // The largest decoder reduction that still leaves at least the target size on both sides.
    int shrink = 1;
    // For 10000 × 7500 down to 2400 × 1800, 8 leaves only 1250 across, while 4 leaves 2500 × 1875
    // and is taken. Going below the target would force the resize to enlarge again.
    for (int f : {8, 4, 2})
      if (raw_w / f >= want_w && raw_h / f >= want_h) {
        shrink = f;
        break;
      }
    image = shrink == 1 ? std::move(header) : load(format, input, shrink);
  } else {
    image = std::move(header);
  }
  if (!image) return std::nullopt;
  auto srgb = to_srgb(std::move(*image));
  if (!srgb) return std::nullopt;
  // Measured on the decoded image, since the decoder may have reduced it already: from 2500 to
  // 2400 the scale is 0.96. The two sides have their own scales because each target was rounded by
  // itself.
  const double hscale = static_cast<double>(want_w) / srgb->get()->Xsize;
  const double vscale = static_cast<double>(want_h) / srgb->get()->Ysize;
  auto resized = step([&](VipsImage** out) {
    return vips().resize(srgb->get(), out, hscale, "vscale", vscale, "kernel", VIPS_KERNEL_LANCZOS3, nullptr);
  });
  if (!resized) return std::nullopt;
  if (resized->get()->Xsize != want_w || resized->get()->Ysize != want_h) {
    // Rounding inside the resize can leave a pixel over or under; the answer's size is exact.
    auto exact = step([&](VipsImage** out) {
      // Anchored at the top left, this cuts off a surplus pixel at the right or bottom and fills a
      // missing one by repeating the edge.
      return vips().gravity(resized->get(), out, VIPS_COMPASS_DIRECTION_NORTH_WEST, want_w, want_h, "extend",
                            VIPS_EXTEND_COPY, nullptr);
    });
    if (!exact) return std::nullopt;
    resized = std::move(exact);
  }
  // Only the small result is held whole, for the turn that the orientation tag asks for.
  auto held = step([&](VipsImage** out) {
    *out = vips().image_copy_memory(resized->get());
    return *out == nullptr ? -1 : 0;
  });
  // The copy is what makes libvips decode and resize, so damage further down in the file shows up
  // here and not at load.
  if (!held) return std::nullopt;
  auto upright = step([&](VipsImage** out) { return vips().autorot(held->get(), out, nullptr); });
  if (!upright) return std::nullopt;
  auto bytes = encode(format, upright->get(), quality);
  if (!bytes) return std::nullopt;
  return Shrunk{std::move(*bytes), new_w, new_h, w};
}

}  // namespace

Result shrink_image(std::string_view vault, std::string_view path, std::int64_t max_width, std::int64_t quality) {
  auto target = confine_to_vault(std::string(vault), std::string(path));
  if (!target) return fail(target.error());
  auto format = format_of(file_extension(target->string()));
  // Comes after confinement, so a path outside the vault is an error whatever its type.
  if (!format || max_width <= 0) return nullptr;
  auto input = read_whole(*target);
  if (!input) return nullptr;

  // Asked for only now, so files of other types are answered even where the library cannot be
  // opened.
  if (!vips_library()) return fail(vips_library().error());
  // Bounded at 1048576 before the cast, so a huge 64-bit value cannot wrap into a small or
  // negative int.
  const int width_limit = static_cast<int>(std::min<std::int64_t>(max_width, 1 << 20));
  const int q = static_cast<int>(std::clamp<std::int64_t>(quality, 50, 100));
  auto shrunk = shrink_bytes(*format, *input, width_limit, q);
  // An equal size counts as no gain, and the original is kept.
  if (!shrunk || shrunk->bytes.size() >= input->size()) return nullptr;
  // From here on a failure is reported, because a better version existed and could not be saved.
  auto written = overwrite_image(vault, target->native(), shrunk->bytes);
  if (!written) return written;
  return json{{"width", shrunk->width}, {"height", shrunk->height}, {"from", shrunk->from}};
}

}  // namespace wexa
