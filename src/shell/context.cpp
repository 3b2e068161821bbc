/*
 * Builds the Context: configuration, both embedded tables, and the stored policy plus the injected
 * bridge script's digest.
 */
#include "shell/context.h"

#include "shell/bridge_script.h"

namespace dw::shell {

Context build_context() {
  Context c;
  c.config = config::app_config();
  c.assets = &embedded_assets();
  c.icons = &embedded_icons();
  c.csp.policy = c.config.csp;
  c.csp.script_digests = {sha256_source(bridge_script())};
  return c;
}

}  // namespace dw::shell
