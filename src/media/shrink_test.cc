/*
 * Builds images with libvips, stores them in a temporary project, runs shrink_image on them and
 * reads the files back. photo makes the pixels, jpeg and saved turn them into file bytes, and load
 * reports the size and metadata of a result. Tests that expect a change compare the answered JSON
 * with the file itself; those that expect none compare the bytes before and after.
 */
#include "media/shrink.h"

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <vips/vips.h>

#include "tests/support/temp_dir.h"
#include "vault/gate.h"

namespace wexa {
namespace {

using testing::read_file;

struct Unref {
  void operator()(VipsImage* image) const { g_object_unref(image); }
};
using Image = std::unique_ptr<VipsImage, Unref>;

// The libvips calls below leave their output null on failure, so checking it here stands in for
// checking each return code. It throws because the helpers return values, where a fatal gtest
// assertion cannot be used.
Image take(VipsImage* image) {
  if (image == nullptr) throw std::runtime_error(vips_error_buffer());
  return Image(image);
}

// A photo-like test image: a colour gradient with some grain, so encoders have work to do.
Image photo(int width, int height) {
  // Safe to repeat for each image, since libvips sets itself up only once.
  if (VIPS_INIT("wexa-tests") != 0) throw std::runtime_error("vips");
  VipsImage *xyz = nullptr, *noise = nullptr, *sum = nullptr, *rgb = nullptr, *out = nullptr;
  // Each pixel holds its own coordinates: band 0 is x and band 1 is y.
  vips_xyz(&xyz, width, height, nullptr);
  Image a = take(xyz);
  vips_gaussnoise(&noise, width, height, "sigma", 12.0, "mean", 0.0, nullptr);
  Image n = take(noise);
  VipsImage* xy[2] = {nullptr, nullptr};
  vips_extract_band(a.get(), &xy[0], 0, nullptr);
  vips_extract_band(a.get(), &xy[1], 1, nullptr);
  Image x = take(xy[0]), y = take(xy[1]);
  VipsImage *xs = nullptr, *ys = nullptr;
  // Stretches the coordinates over the 8-bit range: at a width of 4000 the last column, 3999,
  // becomes about 254.9.
  vips_linear1(x.get(), &xs, 255.0 / width, 0.0, nullptr);
  vips_linear1(y.get(), &ys, 255.0 / height, 0.0, nullptr);
  Image xsi = take(xs), ysi = take(ys);
  vips_add(xsi.get(), n.get(), &sum, nullptr);
  Image s = take(sum);
  // Only the first band carries the noise; the other two are smooth.
  VipsImage* bands[3] = {s.get(), ysi.get(), xsi.get()};
  vips_bandjoin(bands, &rgb, 3, nullptr);
  Image joined = take(rgb);
  // Noise can push values below 0 or above 255, and the cast clips them to the range of a byte.
  vips_cast(joined.get(), &out, VIPS_FORMAT_UCHAR, nullptr);
  Image result = take(out);
  // The bands were computed, so nothing has marked them as colour yet.
  result->Type = VIPS_INTERPRETATION_sRGB;
  return result;
}

std::string jpeg(VipsImage* image, int orientation = 1, bool gps = false) {
  VipsImage* copy = nullptr;
  // Metadata is set on a copy, so the caller's image can be used again with other tags.
  vips_copy(image, &copy, nullptr);
  Image c = take(copy);
  vips_image_set_int(c.get(), "orientation", orientation);
  if (gps) {
    vips_image_set_string(c.get(), "exif-ifd3-GPSLatitudeRef", "N");
    vips_image_set_string(c.get(), "exif-ifd3-GPSLatitude", "51/1 30/1 0/1");
  }
  void* buffer = nullptr;
  std::size_t length = 0;
  // Q 92 is above the fixture's default of 85, which leaves the re-encoding room to come out
  // smaller.
  if (vips_jpegsave_buffer(c.get(), &buffer, &length, "Q", 92, nullptr) != 0) throw std::runtime_error(vips_error_buffer());
  std::string bytes(static_cast<char*>(buffer), length);
  g_free(buffer);
  return bytes;
}

// Takes the save call as a callback, so each test can choose its format and options while buffer
// handling stays in one place.
template <typename Save>
std::string saved(Save&& save) {
  void* buffer = nullptr;
  std::size_t length = 0;
  if (save(&buffer, &length) != 0) throw std::runtime_error(vips_error_buffer());
  std::string bytes(static_cast<char*>(buffer), length);
  g_free(buffer);
  return bytes;
}

struct Loaded {
  int width;
  int height;
  bool has_exif;
  bool has_gps;
};

// Only plain values leave this function, because the image still refers to `bytes`, which may be a
// temporary of the caller.
Loaded load(const std::string& bytes) {
  VipsImage* image = vips_image_new_from_buffer(bytes.data(), bytes.size(), "", nullptr);
  Image i = take(image);
  return {i->Xsize, i->Ysize, vips_image_get_typeof(i.get(), "exif-data") != 0,
          vips_image_get_typeof(i.get(), "exif-ifd3-GPSLatitude") != 0};
}

class ShrinkImage : public ::testing::Test {
 protected:
  void SetUp() override { set_open_project(vault.path(), std::nullopt); }

  Result shrink(const std::filesystem::path& file, int max_width = 2400, int quality = 85) {
    return shrink_image(vault.path().string(), file.string(), max_width, quality);
  }

  testing::TempDir vault;
};

TEST_F(ShrinkImage, ShrinksWidePhotosInTheirOwnFormat) {
  auto big = photo(4000, 3000);
  auto file = vault.write("a.jpg", jpeg(big.get(), 1, true));
  // Makes sure the position was really written; otherwise its absence afterwards would prove
  // nothing.
  ASSERT_TRUE(load(read_file(file)).has_gps);
  // The height is 3000 × 2400 ÷ 4000 = 1800.
  EXPECT_EQ(json(shrink(file).value()), (json{{"width", 2400}, {"height", 1800}, {"from", 4000}}));
  auto after = load(read_file(file));
  EXPECT_EQ(after.width, 2400);
  EXPECT_EQ(after.height, 1800);
  // As a canvas would: no metadata survives, the position of the photo least of all.
  EXPECT_FALSE(after.has_exif);
  EXPECT_FALSE(after.has_gps);
}

TEST_F(ShrinkImage, AppliesTheOrientationTagFirst) {
  auto big = photo(4000, 3000);
  auto file = vault.write("turned.jpeg", jpeg(big.get(), 6));
  // Tag 6 turns the stored 4000 × 3000 into 3000 × 4000, so the height is 4000 × 2400 ÷ 3000 =
  // 3200.
  EXPECT_EQ(json(shrink(file).value()), (json{{"width", 2400}, {"height", 3200}, {"from", 3000}}));
  auto after = load(read_file(file));
  // The stored size has to be upright as well, so the turn was made in the pixels and not left to
  // a tag.
  EXPECT_EQ(after.width, 2400);
  EXPECT_EQ(after.height, 3200);
}

TEST_F(ShrinkImage, RoundsTheHeightButNeverBelowOne) {
  auto strip = photo(4001, 3);
  auto file = vault.write("strip.png", saved([&](void** b, std::size_t* n) { return vips_pngsave_buffer(strip.get(), b, n, nullptr); }));
  // 3 × 2400 ÷ 4001 is about 1.8 and rounds up to 2.
  EXPECT_EQ(json(shrink(file).value()), (json{{"width", 2400}, {"height", 2}, {"from", 4001}}));
  auto line = photo(5000, 1);
  auto thin = vault.write("thin.webp", saved([&](void** b, std::size_t* n) { return vips_webpsave_buffer(line.get(), b, n, "lossless", TRUE, nullptr); }));
  // 1 × 2400 ÷ 5000 is 0.48, which would round to a height of 0.
  EXPECT_EQ(json(shrink(thin).value()), (json{{"width", 2400}, {"height", 1}, {"from", 5000}}));
  EXPECT_EQ(load(read_file(thin)).width, 2400);
}

TEST_F(ShrinkImage, QualityIsClampedToFiftyToAHundred) {
  auto big = photo(3000, 2000);
  const std::string bytes = jpeg(big.get());
  auto low = vault.write("low.jpg", bytes);
  auto fifty = vault.write("fifty.jpg", bytes);
  // Both must really have been shrunk: two untouched files would be equal too, and the comparison
  // below would pass for nothing.
  ASSERT_TRUE(shrink(low, 2400, 5).value().is_object());
  ASSERT_TRUE(shrink(fifty, 2400, 50).value().is_object());
  EXPECT_EQ(read_file(low), read_file(fifty));
}

TEST_F(ShrinkImage, LeavesEverythingElseAsItWas) {
  // Exactly at the default limit of 2400, which counts as narrow enough.
  auto small = photo(2400, 100);
  auto wide = photo(4000, 400);
  // A two-colour palette PNG grows when resampling brings in colours between the two.
  VipsImage* noise = nullptr;
  vips_gaussnoise(&noise, 4000, 300, "sigma", 80.0, "mean", 128.0, nullptr);
  Image n = take(noise);
  VipsImage* bw = nullptr;
  // Noise around 128 is split at 128 into pure black and white, which one bit per pixel can store.
  vips_moreeq_const1(n.get(), &bw, 128.0, nullptr);
  Image bilevel = take(bw);
  std::string palette_png =
      saved([&](void** b, std::size_t* len) { return vips_pngsave_buffer(bilevel.get(), b, len, "bitdepth", 1, "compression", 9, nullptr); });
  // An animated WebP: the frames stacked, with their height given.
  VipsImage* frames = nullptr;
  vips_copy(wide.get(), &frames, nullptr);
  Image f = take(frames);
  // 400 rows in pages of 100 make four frames.
  vips_image_set_int(f.get(), "page-height", 100);
  std::string animated = saved([&](void** b, std::size_t* len) { return vips_webpsave_buffer(f.get(), b, len, nullptr); });
  std::string tiff = saved([&](void** b, std::size_t* len) { return vips_tiffsave_buffer(wide.get(), b, len, nullptr); });
  std::string photo_jpeg = jpeg(wide.get());

  // The loader is chosen by the file's name, so TIFF, SVG, PDF or JPEG content named .png fails in
  // the PNG loader. The wide JPEG under .gif, .avif and .svg is turned away by its extension
  // alone, and "cut.jpg" has a good header but only half its data.
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"narrow.jpg", jpeg(small.get())},
      {"grows.png", palette_png},
      {"animated.webp", animated},
      {"tiff.png", tiff},
      {"vector.png", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"9000\" height=\"10\"/>"},
      {"doc.png", "%PDF-1.4\n1 0 obj<</Type/Catalog>>endobj\ntrailer<</Root 1 0 R>>\n%%EOF\n"},
      {"jpeg-named.png", photo_jpeg},
      {"cut.jpg", photo_jpeg.substr(0, photo_jpeg.size() / 2)},
      {"photo.gif", photo_jpeg},
      {"photo.avif", photo_jpeg},
      {"photo.svg", photo_jpeg},
  };
  for (const auto& c : cases) {
    auto file = vault.write(c.name, c.bytes);
    auto r = shrink(file);
    ASSERT_TRUE(r.has_value()) << c.name << ": " << r.error();
    EXPECT_EQ(*r, nullptr) << c.name;
    EXPECT_EQ(read_file(file), c.bytes) << c.name;
  }
  auto untouched = vault.write("zero.jpg", photo_jpeg);
  EXPECT_EQ(shrink(untouched, 0).value(), nullptr);
}

TEST_F(ShrinkImage, RefusesAboveTwoHundredMegapixels) {
  VipsImage* black = nullptr;
  // 20001 × 10000 is 200010000 pixels, just over the limit, and plain black keeps the file small.
  vips_black(&black, 20001, 10000, "bands", 3, nullptr);
  Image huge = take(black);
  auto file = vault.write("huge.jpg", saved([&](void** b, std::size_t* n) { return vips_jpegsave_buffer(huge.get(), b, n, nullptr); }));
  const std::string before = read_file(file);
  EXPECT_EQ(shrink(file).value(), nullptr);
  EXPECT_EQ(read_file(file), before);
}

TEST_F(ShrinkImage, APhotoThatCannotBeWrittenOverKeepsItsBytesAndSaysWhy) {
  auto big = photo(3000, 100);
  auto file = vault.write("locked.jpg", jpeg(big.get()));
  const std::string before = read_file(file);
  // The file can still be read, so the shrinking succeeds and only the write is refused.
  ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
  // An error and not null, so the caller can tell a failed write from a photo that needed no
  // change.
  EXPECT_EQ(shrink(file, 1000).error(), "locked.jpg is read-only or in use by another program.");
  EXPECT_EQ(read_file(file), before);
}

TEST_F(ShrinkImage, StaysInsideTheVault) {
  testing::TempDir outside;
  auto big = photo(3000, 100);
  auto file = outside.write("a.jpg", jpeg(big.get()));
  // The link has a place in the vault, but the file it leads to does not.
  std::filesystem::create_symlink(file, vault / "link.jpg");
  EXPECT_EQ(shrink(vault / "link.jpg").error(), "path escapes vault");
  // The same file by its own absolute path, with no link involved.
  EXPECT_EQ(shrink(file).error(), "path escapes vault");
}

}  // namespace
}  // namespace wexa
