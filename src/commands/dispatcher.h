// The one dispatcher of the front end's commands.
//
// A command name is matched exactly against the fixed table of 112 names.
// log_frontend runs at once on the calling thread; every other command runs on
// the worker pool. Each invocation is answered exactly once through its reply:
// ok with the compact JSON result, or not ok with the error text as a JSON
// string. Every name starts with a body answering that the command is not
// available yet; the subsystems' register_*_commands hooks replace them.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "commands/command.h"
#include "commands/worker_pool.h"

namespace dw {

using Reply = std::function<void(bool ok, std::string json)>;

inline constexpr std::size_t kCommandCount = 112;
// The names in registration order.
const std::array<std::string_view, kCommandCount>& command_names();
// The position of an exact name in the table.
std::optional<std::size_t> command_index(std::string_view name);

struct Dispatcher {
  std::shared_ptr<AppState> state;
  CommandRegistry registry;
  std::unique_ptr<WorkerPool> pool;
};

// Builds the registry (placeholders, then every subsystem's hook) and the pool.
std::shared_ptr<Dispatcher> make_dispatcher(std::shared_ptr<AppState> state, std::size_t workers = 4);

// True when the name is a known command (one of the table, or one that a hook
// registered beyond it) (it is then answered through reply,
// inline for log_frontend, from a worker otherwise); false for any other name,
// with reply left uncalled.
bool invoke_handler(Dispatcher& d, std::string_view command, Json args, Reply reply);

// invoke_handler, answering an unknown name with "Command {name} not found".
void dispatch(Dispatcher& d, std::string_view command, Json args, Reply reply);

// The body of log_frontend.
Result<Json> log_frontend(const Json& args);

// Control characters (line breaks included) written as visible escapes, so a
// text cannot start a log line of its own.
std::string escape_controls(std::string_view text);

}  // namespace dw
