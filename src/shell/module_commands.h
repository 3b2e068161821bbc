// The shell's own module commands ("plugin:<module>|<command>") that the front
// end uses. They run after the permission check; what needs the desktop (the
// browser, the save dialog, restarting) is reached through `ModuleHost`.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "core/json.h"
#include "core/result.h"
#include "shell/context.h"
#include "shell/local_files.h"
#include "shell/updater.h"

namespace dw::shell {

// Answers one invoke exactly once: ok resolves with payload, else rejects with it.
using Reply = std::function<void(bool ok, Json payload)>;

struct ModuleHost {
  // Hands the address to the default browser; the error says why none took it.
  std::function<Status(const std::string& url)> open_url;
  // Shows the save dialog; calls done with the chosen path or nothing.
  std::function<void(const Json& options, std::function<void(std::optional<std::string>)> done)> save_dialog;
  std::function<void()> restart;
  std::function<void(int code)> exit;
  // Sends an event to the page's listeners (any thread).
  std::function<void(const std::string& event, const std::string& payload_json)> emit;
  // The self-update module; its commands run on a thread of their own.
  std::shared_ptr<Updater> updater;
};

// What the page has registered: event listeners (cleared on each page load)
// and the files it may write.
class ModuleState {
 public:
  std::uint64_t listen(const std::string& event, std::uint64_t handler);
  void unlisten(const std::string& event, std::uint64_t handler);
  bool has_listener(const std::string& event) const;
  void page_loaded();
  WriteScope& writes() { return writes_; }

 private:
  mutable std::mutex mu_;
  std::map<std::string, std::set<std::uint64_t>> listeners_;
  WriteScope writes_;
};

// Runs an admitted module command. Names without a body answer
// "Command <cmd> not found".
void run_module_command(const Context& ctx, ModuleState& state, const ModuleHost& host, std::string_view cmd,
                        const Json& args, const Reply& reply);

}  // namespace dw::shell
