#pragma once
// Shrinking a large photo in the project to a maximum width, in its own format. WebKitGTK's
// canvas cannot encode WebP, so the web view's own re-encoding is replaced by this one.
#include <cstdint>
#include <string_view>

#include "shell/result.h"

namespace wexa {

/// For a jpg, jpeg, png or webp file inside `vault` wider than `max_width` (orientation tag
/// applied): re-encodes it `max_width` wide, height max(1, round(h × max ÷ w)), sRGB, without
/// metadata, at `quality` (clamped to 50–100; PNG stays lossless), and keeps the result only
/// when it is smaller. Answers {"width","height","from"} (from: the width before) or null when
/// nothing changed: another type, an undecodable or animated image, one above 200 megapixels,
/// one already narrow enough, or a re-encoding that is not smaller. Confinement failures are
/// errors, as for every path from the UI.
Result shrink_image(std::string_view vault, std::string_view path, std::int64_t max_width, std::int64_t quality);

}  // namespace wexa
