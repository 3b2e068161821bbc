// The command contract as the command bodies see it: the shared application
// state, the per-invocation context, argument readers that produce the exact
// refusal texts, and the registry every subsystem adds its bodies to.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/clock.h"
#include "core/json.h"
#include "core/result.h"

namespace dw {

class Database;
struct TrackerHandle;  // tracker/tracker_state.h: the TrackerState behind its lock
struct TrayState;      // lib/tray.h: labels, signed-in user and menu handles
namespace platform {
struct Platform;
}

// The one shared state every command receives. Members are shared handles.
struct AppState {
  std::shared_ptr<Database> db;
  std::shared_ptr<TrackerHandle> tracker;
  std::shared_ptr<std::atomic<bool>> tracker_loop_running = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<TrayState> tray;
  std::shared_ptr<platform::Platform> platform;
  std::filesystem::path data_dir;  // the application data directory (icons live in app_icons/)
  std::string exe_path;            // our own executable, for launch at sign-in
  Clock clock = real_clock();
};

struct CommandContext {
  AppState& state;
  std::string_view command;
};

// A command body: reads its arguments from `args` (a JSON object) and returns
// the JSON result or the error text.
using CommandFn = std::function<Result<Json>(CommandContext& ctx, const Json& args)>;

class CommandRegistry {
 public:
  // Replaces the body registered under name (every known name starts with a
  // body that answers that the command is not available yet).
  void set(std::string_view name, CommandFn fn);
  const CommandFn* find(std::string_view name) const;

 private:
  friend struct CommandRegistryAccess;
  std::vector<std::pair<std::string, CommandFn>> entries_;
};

// Argument readers. Failures carry the full refusal text:
//   "invalid args `{key}` for command `{cmd}`: {inner}".
Result<std::string> arg_text(const CommandContext& ctx, const Json& args, std::string_view key);
Result<std::optional<std::string>> arg_opt_text(const CommandContext& ctx, const Json& args, std::string_view key);
Result<bool> arg_bool(const CommandContext& ctx, const Json& args, std::string_view key);
Result<std::int32_t> arg_i32(const CommandContext& ctx, const Json& args, std::string_view key);
Result<std::uint32_t> arg_u32(const CommandContext& ctx, const Json& args, std::string_view key);
Result<std::int64_t> arg_i64(const CommandContext& ctx, const Json& args, std::string_view key);
Result<std::uint64_t> arg_u64(const CommandContext& ctx, const Json& args, std::string_view key);
Result<std::uint64_t> arg_count(const CommandContext& ctx, const Json& args, std::string_view key);
Result<std::vector<std::string>> arg_text_list(const CommandContext& ctx, const Json& args, std::string_view key);

// An integer argument that must also lie in [lo, hi]. A value outside is
// refused like one outside its type's range, naming the accepted span:
// "invalid value: integer `{value}`, expected {what}".
template <class T>
Result<T> in_bounds(const CommandContext& ctx, std::string_view key, Result<T> value, T lo, T hi,
                    std::string_view what);

// A record argument: `reader` turns the JSON value into the record or returns
// the reader's message; the message is wrapped like every argument error.
template <class R, class Reader>
Result<R> arg_record(const CommandContext& ctx, const Json& args, std::string_view key, Reader&& reader);

// A body's error text: the operation's prefix ("获取日汇总失败: ") and the cause.
inline Error prefixed(std::string_view prefix, std::string_view cause) {
  std::string text(prefix);
  text += cause;
  return Error{std::move(text)};
}

// Wraps an inner message into the argument refusal text.
Error arg_error(const CommandContext& ctx, std::string_view key, std::string_view inner);
// The value under key, or the missing-key refusal for a required argument.
Result<const Json*> arg_required(const CommandContext& ctx, const Json& args, std::string_view key);

template <class R, class Reader>
Result<R> arg_record(const CommandContext& ctx, const Json& args, std::string_view key, Reader&& reader) {
  auto v = arg_required(ctx, args, key);
  if (!v.ok()) return std::move(v).take_error();
  Result<R> r = reader(**v);
  if (!r.ok()) return arg_error(ctx, key, r.error());
  return r;
}

template <class T>
Result<T> in_bounds(const CommandContext& ctx, std::string_view key, Result<T> value, T lo, T hi,
                    std::string_view what) {
  if (value.ok() && (*value < lo || *value > hi))
    return arg_error(ctx, key, "invalid value: integer `" + std::to_string(*value) + "`, expected " + std::string(what));
  return value;
}

// Subsystem registration hooks, each defined in its own commands/*.cpp file.
void register_core_commands(CommandRegistry& reg);          // subsystem 1
void register_tracking_commands(CommandRegistry& reg);      // subsystem 2
void register_report_commands(CommandRegistry& reg);        // subsystem 4
void register_focus_commands(CommandRegistry& reg);         // subsystem 5
void register_goal_commands(CommandRegistry& reg);          // subsystem 5: goals and their progress
void register_gamification_commands(CommandRegistry& reg);  // subsystem 6
void register_data_commands(CommandRegistry& reg);          // subsystem 7
// Credential store commands of the signed-in session (not part of the numbered table).
void register_credential_commands(CommandRegistry& reg);

}  // namespace dw
