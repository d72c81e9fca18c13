#pragma once
// The page's way to shrink a stored photo (`plugin:image|shrink`): WebKitGTK's canvas cannot
// encode WebP, so the core's own re-encoding does the work, on the shell's worker threads and
// never on the window's main loop.
#include "shell/dispatcher.h"

namespace wexa {

/// {vault, path, maxWidth, quality} → shrink_image's answer: {width, height, from} when the file
/// was replaced by a smaller copy, null when it stayed as it was.
Result image_shrink(const json& args);

/// image_shrink on the shell's worker pool; `reply` is called from that pool.
void answer_image_shrink(json args, Dispatcher::Reply reply);

}  // namespace wexa
