#pragma once
// What the UI may load and connect to, and which shell operations its page may call.
#include <span>
#include <string>
#include <string_view>

namespace wexa {

/// The content security policy of the program, as written. The page connects to nothing but its
/// own origin (the desktop scheme, or the headless host's loopback address): web addresses are
/// read by the shell (`plugin:http|get`), never by the page.
inline constexpr std::string_view kProductionPolicy =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
    "img-src 'self' data: blob: https: http:; media-src 'self' data: blob: https: http:; "
    "font-src 'self' data:; connect-src 'self'; frame-src https: http://localhost:* http://127.0.0.1:* blob:; "
    "worker-src 'self' blob:; object-src 'none'; base-uri 'self'; form-action 'none'";

/// `policy` with `hashes` appended to its script-src directive. Only script-src is rewritten:
/// a hash in style-src would make the web view ignore its 'unsafe-inline', which the editor's
/// inline styles need.
std::string policy_with_script_hashes(std::string_view policy, std::span<const std::string_view> hashes);

/// The shell operations ("plugin:<name>|<op>") the main window's page may call: the ones the UI
/// uses. Anything else is refused as an unknown command.
std::span<const std::string_view> shell_operations();

bool is_shell_operation(std::string_view name);

}  // namespace wexa
