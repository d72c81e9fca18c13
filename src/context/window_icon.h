#pragma once
// The default window icon: the logo mark as raw pixels.
#include <array>
#include <cstdint>

namespace wexa {

inline constexpr int kWindowIconSize = 32;

/// 32 × 32 pixels, 8-bit RGBA, rows top to bottom (4,096 bytes).
using WindowIcon = std::array<std::uint8_t, kWindowIconSize * kWindowIconSize * 4>;

const WindowIcon& window_icon();

}  // namespace wexa
