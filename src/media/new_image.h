#pragma once
// The image files the project takes in. New files are stored by write_binary_file
// (vault/data_files.h): a free name in a folder confined to the project.
#include <cstddef>
#include <string>
#include <string_view>

namespace wexa {

/// The image extensions the project takes, in this order.
inline constexpr std::string_view kImageExtensions[] = {"png", "jpg", "jpeg", "gif", "webp", "svg", "avif"};

/// The cap on images brought in from outside: 20 MiB, "20 MB" in messages.
inline constexpr std::size_t kImageCap = 20 * 1024 * 1024;

bool is_image_extension(std::string_view ext);

/// The text after the last '.' of the last part of `path`, ASCII lower-cased; empty when there
/// is none or it is not UTF-8.
std::string file_extension(std::string_view path);

}  // namespace wexa
