// The read-only record the shell runs from: the compiled-in configuration,
// the embedded asset table and the completed-policy inputs. Built once at
// start-up.
#pragma once

#include "app_config.h"
#include "shell/assets.h"

namespace dw::shell {

struct Context {
  config::AppConfig config;
  const AssetTable* assets = nullptr;
  const AssetTable* icons = nullptr;  // "/tray.png", "/icon.png"
  CspInputs csp;                      // the stored policy and the injected script's digest
};

Context build_context();

// The application and tray icons compiled in from icons/.
const AssetTable& embedded_icons();

}  // namespace dw::shell
