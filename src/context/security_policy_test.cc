/*
 * Pins down the policy text, the placing of hashes and the set of open operations, then builds a
 * real context on its own thread. That last test joins the parts: configuration values, the icon
 * and a page policy that already carries the embedded scripts' hashes.
 */
#include "context/security_policy.h"

#include <gtest/gtest.h>

#include "context/app_context.h"

namespace wexa {
namespace {

TEST(SecurityPolicy, TextsAreExact) {
  // The length makes any edit that adds or removes text fail here, so a policy change has to be
  // made in both places.
  EXPECT_EQ(kProductionPolicy.size(), 341u);
  EXPECT_NE(kProductionPolicy.find("connect-src 'self'; "), std::string_view::npos);
}

TEST(SecurityPolicy, HashesGoIntoScriptSrcOnly) {
  const std::string_view hashes[] = {"'sha256-AAA='", "'sha256-BBB='"};
  std::string got = policy_with_script_hashes(kProductionPolicy, hashes);
  std::string want(kProductionPolicy);
  // 17 is the length of "script-src 'self'", so exactly that text is replaced and the rest must
  // match byte for byte.
  want.replace(want.find("script-src 'self'"), 17, "script-src 'self' 'sha256-AAA=' 'sha256-BBB='");
  EXPECT_EQ(got, want);
  EXPECT_NE(got.find("style-src 'self' 'unsafe-inline';"), std::string::npos);
  // No script-src directive is created where the policy has none.
  EXPECT_EQ(policy_with_script_hashes("default-src 'self'", hashes), "default-src 'self'");
  EXPECT_EQ(policy_with_script_hashes("script-src-elem x; script-src y", hashes),
            "script-src-elem x; script-src y 'sha256-AAA=' 'sha256-BBB='");
}

TEST(SecurityPolicy, OnlyTheOperationsTheUiUsesAreOpen) {
  for (const char* name : {"plugin:dialog|open", "plugin:window|destroy", "plugin:webview|set_zoom",
                           "plugin:updater|check", "plugin:process|restart", "plugin:http|get",
                           "plugin:image|shrink"})
    EXPECT_TRUE(is_shell_operation(name)) << name;
  // The last name differs from an open operation only by a trailing space, which shows that names
  // are not trimmed.
  for (const char* name : {"plugin:fs|read_file", "plugin:window|set_size", "plugin:window|hide",
                           "plugin:process|exit", "plugin:updater|install", "plugin:dialog|open "})
    EXPECT_FALSE(is_shell_operation(name)) << name;
}

TEST(AppContext, BuildsOnItsOwnThread) {
  auto ctx = build_app_context_on_thread(embedded_ui_assets());
  ASSERT_TRUE(ctx) << ctx.error();
  EXPECT_EQ(ctx->config->identity.version, "0.1.33");
  EXPECT_EQ(ctx->config->window.label, "main");
  EXPECT_EQ(ctx->config->window.min_width, 760);
  EXPECT_EQ(ctx->config->window.min_height, 520);
  EXPECT_FALSE(ctx->config->window.visible);
  EXPECT_FALSE(ctx->config->window.decorations);
  EXPECT_EQ(ctx->icon->size(), 4096u);
  // At least one script hash must follow 'self' directly, so a table without hashes would fail
  // here.
  EXPECT_TRUE(ctx->page_policy.starts_with("default-src 'self'; script-src 'self' 'sha256-"));
}

}  // namespace
}  // namespace wexa
