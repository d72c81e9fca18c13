#pragma once
// Names typed or dropped by the user, turned into file names the core is willing to create.
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace wexa {

/// Lower case, letters and digits kept, every other run folded into one hyphen; one leading
/// underscore survives; "untitled" when nothing is left. Never fails.
std::string slugify(std::string_view text);

/// Stores `bytes` as a new image in `folder` (already confined to the project, made when
/// missing) under the first free name slug.ext, slug-1.ext, slug-2.ext ... from `name_hint`.
/// Never replaces a file, also against a parallel call. Answers the display path of the file,
/// "file type not allowed: .<ext>" (nothing made), or the describe_io_error sentence of a failed write.
/// `open_folder`, when given, answers `folder` already opened (and made), or -1 with errno set;
/// the file is then made relative to that descriptor.
std::expected<std::string, std::string> write_unique_file(const std::filesystem::path& folder,
                                                          std::string_view name_hint, std::string_view bytes,
                                                          const std::function<int()>& open_folder = nullptr);

}  // namespace wexa
