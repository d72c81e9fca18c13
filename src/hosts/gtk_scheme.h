#pragma once
// The wexa://app origin: the embedded UI and the one-shot byte answers.
#include <webkit2/webkit2.h>

#include "context/asset_server.h"
#include "hosts/gtk_blobs.h"
#include "shell/dispatcher.h"

namespace wexa {

inline constexpr const char* kAppOrigin = "wexa://app";

/// Serves wexa://app/ from `assets` and `blobs`, the app's page with the first frame's answers
/// from `dispatcher` (all three must outlive `context`). The scheme is secure (crypto.subtle,
/// secure context) but neither local (that breaks module scripts) nor open to other origins.
void register_app_scheme(WebKitWebContext* context, const AssetServer& assets, BlobStore& blobs,
                         Dispatcher& dispatcher);

}  // namespace wexa
