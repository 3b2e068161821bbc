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

// Text lengths in characters (code points), as the refusals count them.
inline constexpr std::size_t kShortText = 256;    // ids, keys, dates, names, labels, patterns
inline constexpr std::size_t kLongText = 4096;    // descriptions, message bodies, paths, addresses
inline constexpr std::size_t kSettingText = 65536;  // a key-value setting's value
// Lists of ids a command takes: far above any list the front end holds (it
// sends its milestone ids in parts of 1,000).
inline constexpr std::size_t kIdListItems = 100000;

// One argument of a command as its row of the command table declares it: the
// key, the type, and what of that type the command accepts. The registry reads
// every declared argument in order before the body runs; the first one that
// fails ends the command with its refusal and the body never runs.
struct ArgSpec {
  enum class Kind : std::uint8_t { text, opt_text, boolean, i32, u32, i64, u64, count, text_list, record, any };
  std::string_view key;
  Kind kind = Kind::text;
  std::size_t min_chars = 0;  // texts (each text of a list)
  std::size_t max_chars = 0;  // texts (each text of a list); 0: unbounded (log_frontend cuts instead)
  std::size_t max_items = 0;  // lists
  std::int64_t lo = 0;        // integers: the accepted span
  std::uint64_t hi = 0;
  std::string_view what;      // integers: the span as a refusal names it; records: the record's name
  std::vector<std::string_view> choices;  // texts drawn from a fixed set; empty: any
  // Records: reads the value and checks its fields; the message is the inner
  // refusal. None only for a command's last argument, which its body reads.
  Status (*check)(const Json& value) = nullptr;
};
using Arguments = std::vector<ArgSpec>;

namespace arg {
ArgSpec text(std::string_view key, std::size_t max_chars = kShortText, std::size_t min_chars = 0);
ArgSpec opt_text(std::string_view key, std::size_t max_chars = kShortText);
ArgSpec one_of(std::string_view key, std::vector<std::string_view> choices);
ArgSpec boolean(std::string_view key);
ArgSpec i32(std::string_view key, std::int32_t lo, std::int32_t hi, std::string_view what);
ArgSpec u32(std::string_view key, std::uint32_t lo, std::uint32_t hi, std::string_view what);
ArgSpec i64(std::string_view key, std::int64_t lo, std::int64_t hi, std::string_view what);
ArgSpec u64(std::string_view key, std::uint64_t lo, std::uint64_t hi, std::string_view what);
ArgSpec count(std::string_view key, std::uint64_t lo, std::uint64_t hi, std::string_view what);
// The full range of the type: only the type is checked.
ArgSpec i32(std::string_view key);
ArgSpec u32(std::string_view key);
ArgSpec u64(std::string_view key);
// A whole number of 0 or more, of any size: the "limit" of the list commands,
// whose answers hold no more rows than their tables (0 answers none).
ArgSpec count(std::string_view key);
ArgSpec text_list(std::string_view key, std::size_t max_items, std::size_t max_chars = kShortText);
ArgSpec record(std::string_view key, std::string_view name, Status (*check)(const Json&));
ArgSpec any(std::string_view key);  // any JSON value, optional
}  // namespace arg

// The check of a record argument made from a reader: the reader's message is
// the refusal.
template <class R, Result<R> (*Read)(const Json&)>
Status check_with(const Json& value) {
  auto r = Read(value);
  if (!r.ok()) return std::move(r).take_error();
  return {};
}

// Reads the declared arguments in order; the first refusal, or nothing.
Status check_arguments(const CommandContext& ctx, const Arguments& declared, const Json& args);

class CommandRegistry {
 public:
  // Replaces the body registered under name (every known name starts with a
  // body that answers that the command is not available yet). The body runs
  // only once every declared argument has passed check_arguments.
  void set(std::string_view name, Arguments args, CommandFn fn);
  // The body behind its argument check.
  const CommandFn* find(std::string_view name) const;
  const Arguments* arguments(std::string_view name) const;
  std::vector<std::string_view> names() const;

 private:
  friend struct CommandRegistryAccess;
  struct Entry {
    std::string name;
    Arguments args;
    CommandFn fn;
  };
  std::vector<Entry> entries_;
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
