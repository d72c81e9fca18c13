#pragma once
// Where a new image of the open project is stored.
#include <expected>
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

/// Stores `bytes` under a free name made from `file_name` ("Holiday Photo.jpg" → holiday-photo.jpg,
/// then holiday-photo-1.jpg ...) in `rel_dir` of `vault`, which must lie in the open project.
/// Answers the new file's absolute path; "invalid folder path", "path escapes vault",
/// "file type not allowed: .<ext>", the open-project sentences or the system text otherwise.
std::expected<std::string, std::string> store_new_image(std::string_view vault, std::string_view rel_dir,
                                                        std::string_view file_name, std::string_view bytes);

}  // namespace wexa
