/*
 * Assembles the application context from the configuration, the given assets, the icon and the
 * page policy, once the version has proved well formed and equal to the build's. The threaded form
 * passes a job to a pthread, which stores either the context or an error text in it, and moves the
 * result out after the join. The context only points to the asset table, so the table must outlive
 * it.
 */
#include "context/app_context.h"

#include <pthread.h>

#include <cstring>
#include <regex>
#include <stdexcept>

#include <fmt/format.h>

#include "context/security_policy.h"
#include "shell/io_error.h"

namespace wexa {
namespace {

constexpr std::size_t kContextStack = 8 * 1024 * 1024;

void check_config(const AppConfig& config) {
  // Numeric parts take no leading zero: 0.1.33 and 1.0.0-rc.1 match, 0.01.33 does not.
  static const std::regex semver(R"(^(0|[1-9]\d*)\.(0|[1-9]\d*)\.(0|[1-9]\d*)(-[0-9A-Za-z.-]+)?(\+[0-9A-Za-z.-]+)?$)");
  if (!std::regex_match(std::string(config.identity.version), semver))
    throw std::runtime_error(fmt::format("version {} is not a semantic version", config.identity.version));
}

struct ThreadJob {
  const AssetTable* assets;
  std::expected<AppContext, std::string> result = std::unexpected(std::string());
};

void* context_thread(void* raw) {
  auto* job = static_cast<ThreadJob*>(raw);
  pthread_setname_np(pthread_self(), "app-context");
  // An exception that left a thread's start function would end the program, so it becomes an error
  // result here.
  try {
    job->result = build_app_context(*job->assets);
  } catch (const std::exception& e) {
    job->result = std::unexpected(fmt::format("the generated application context failed during its creation: {}", e.what()));
  }
  return nullptr;
}

}  // namespace

AppContext build_app_context(const AssetTable& assets) {
  const AppConfig& config = app_config();
  check_config(config);
  if (config.identity.version != WEXA_VERSION)
    throw std::runtime_error(fmt::format("the configuration says {}, the build {}", config.identity.version, WEXA_VERSION));
  AppContext ctx;
  ctx.config = &config;
  ctx.assets = &assets;
  ctx.page_policy = policy_with_script_hashes(kProductionPolicy, assets.script_hashes);
  ctx.icon = &window_icon();
  ctx.shell_operations = shell_operations();
  return ctx;
}

std::expected<AppContext, std::string> build_app_context_on_thread(const AssetTable& assets) {
  ThreadJob job{&assets};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  int e = pthread_attr_setstacksize(&attr, kContextStack);
  pthread_t thread;
  if (e == 0) e = pthread_create(&thread, &attr, context_thread, &job);
  pthread_attr_destroy(&attr);
  // The pthread calls return the error number instead of setting errno, so `e` is what gets
  // described.
  if (e != 0) return std::unexpected(fmt::format("unable to create thread with 8MiB stack: {}", system_error_text(e)));
  // The thread writes into `job` on this stack, so it must have ended before the result is read or
  // this function returns.
  pthread_join(thread, nullptr);
  return std::move(job.result);
}

}  // namespace wexa
