/*
 * Decodes the page's arguments, bounds the two counts and hands them to shrink_image; the
 * answering variant does the same on a shell worker and replies from there.
 */
#include "hosts/image_shrink.h"

#include "hosts/web_get.h"
#include "media/shrink.h"
#include "shell/args.h"

namespace wexa {

Result image_shrink(const json& args) {
  const ArgSpec spec[] = {{"vault", ArgKind::Text},
                          {"path", ArgKind::Text},
                          {"maxWidth", ArgKind::Count},
                          {"quality", ArgKind::Count}};
  auto decoded = decode_args("plugin:image|shrink", args, spec);
  if (!decoded) return fail(decoded.error());
  // Counts beyond any real width only mean "never shrink"; keep them inside the signed range.
  auto clamp = [](std::uint64_t v) { return static_cast<std::int64_t>(std::min<std::uint64_t>(v, 1u << 30)); };
  // A maxWidth of 5000000000 arrives as 1073741824 (1 << 30); smaller counts pass unchanged.
  return shrink_image(decoded->text("vault"), decoded->text("path"), clamp(decoded->count("maxWidth")),
                      clamp(decoded->count("quality")));
}

void answer_image_shrink(json args, Dispatcher::Reply reply) {
  // The closure owns both the arguments and the reply, so neither depends on the caller's frame.
  run_on_shell_worker([args = std::move(args), reply = std::move(reply)] { reply(image_shrink(args)); });
}

}  // namespace wexa
