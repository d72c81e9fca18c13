// Loaded by WebKit into each web process of the desktop window (see gtk_window.cc): the web
// process dies with the program that started it. WebKit starts it as the program's child, and
// after the program is killed it lives on until its own watchdog, ten seconds after its
// connection closed, ends it, or longer while a script keeps it too busy to see the close.
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>
#include <webkit2/webkit-web-extension.h>

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(WebKitWebExtension*, const GVariant* data) {
  if (data == nullptr || !g_variant_is_of_type(const_cast<GVariant*>(data), G_VARIANT_TYPE_INT32)) return;
  const pid_t program = g_variant_get_int32(const_cast<GVariant*>(data));
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  // The program may have ended before the signal was asked for: then the process is another's.
  if (getppid() != program) _exit(1);
}
