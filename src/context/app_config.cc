/*
 * Hands out one immutable configuration, filled from the header's defaults at first use.
 */
#include "context/app_config.h"

namespace wexa {

const AppConfig& app_config() {
  static const AppConfig config;
  return config;
}

}  // namespace wexa
