#include "media/vips_library.h"

#include <dlfcn.h>

#include <fmt/format.h>

namespace wexa {
namespace {

std::expected<const VipsLibrary*, std::string> open_vips() {
  // The soname of the ABI the headers were written for, as libvips numbers it.
  const std::string soname = fmt::format("libvips.so.{}", VIPS_LIBRARY_CURRENT - VIPS_LIBRARY_AGE);
  // Kept open for the rest of the run: its types are registered with GLib for good.
  void* handle = dlopen(soname.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return std::unexpected(fmt::format("libvips could not be loaded: {}", dlerror()));
  static VipsLibrary lib;
#define WEXA_VIPS_RESOLVE(name)                                                       \
  lib.name = reinterpret_cast<decltype(lib.name)>(dlsym(handle, "vips_" #name));      \
  if (lib.name == nullptr) return std::unexpected("libvips has no vips_" #name);
  WEXA_VIPS_CALLS(WEXA_VIPS_RESOLVE)
#undef WEXA_VIPS_RESOLVE
  if (lib.init("wexa") != 0) return std::unexpected(std::string("libvips could not start"));
  // Files from the web reach this code: only the three loaders it asks for by name may run,
  // never one picked by sniffing the content (SVG, PDF, TIFF, the ImageMagick family ...).
  lib.operation_block_set("VipsForeignLoad", TRUE);
  lib.operation_block_set("VipsForeignLoadJpeg", FALSE);
  lib.operation_block_set("VipsForeignLoadPng", FALSE);
  lib.operation_block_set("VipsForeignLoadWebp", FALSE);
  lib.cache_set_max(0);
  // A file it cannot decode is an answer (null), not something to print on the console.
  g_log_set_handler("VIPS", static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE),
                    [](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
  return &lib;
}

}  // namespace

const std::expected<const VipsLibrary*, std::string>& vips_library() {
  static const std::expected<const VipsLibrary*, std::string> opened = open_vips();
  return opened;
}

}  // namespace wexa
