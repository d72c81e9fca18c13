#pragma once
// The pieces of making and reading the asset table: compression, script hashes, content types.
// Shared by the pack_ui build tool and the serving code, so both agree byte for byte.
#include <optional>
#include <string>
#include <string_view>

namespace wexa {

/// The zlib stream of `bytes` at the best compression.
std::string deflate_bytes(std::string_view bytes);

/// The bytes of a zlib stream whose inflated size is `size`; none when the stream is damaged or
/// inflates to another size.
std::optional<std::string> inflate_bytes(std::string_view compressed, std::size_t size);

/// The content-security-policy source of a script: "'sha256-" + Base64(SHA-256(bytes)) + "'".
std::string script_hash_source(std::string_view bytes);

/// The content type served for a file of the built UI, from its name.
std::string_view content_type_for(std::string_view path);

/// True for the files the page runs as scripts (their hashes go into script-src).
bool is_script_path(std::string_view path);

}  // namespace wexa
