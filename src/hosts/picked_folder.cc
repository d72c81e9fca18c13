/*
 * Passes a path picked in a dialog on to the vault's grants.
 */
#include "hosts/picked_folder.h"

#include "vault/grants.h"

namespace wexa {

void allow_picked_path(const std::string& path) { on_scope_path_allowed(path); }

}  // namespace wexa
