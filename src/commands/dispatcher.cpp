/*
 * Resolves command names to positions in a fixed name table and runs the registered handler for
 * each call. make_dispatcher first fills every table name with a stub that reports the command as
 * not implemented, then lets the register_* calls replace entries, so command_index's position in
 * kNames is used directly as a registry position. dispatch looks a name up in the table, then
 * among registry entries past it; it runs log_frontend at once and hands every other command to
 * the worker pool. The handler's result goes back through Reply, as compact JSON on success or a
 * JSON string on error.
 */
#include "commands/dispatcher.h"

#include <fmt/format.h>

#include <algorithm>
#include <vector>

#include "lib/log.h"
#include "records/reader.h"

namespace dw {

// Reads registry entries by position with no bounds check; callers pass an index from
// command_index or one below size().
struct CommandRegistryAccess {
  static const CommandFn& at(const CommandRegistry& r, std::size_t i) { return r.entries_[i].fn; }
  static std::string_view name(const CommandRegistry& r, std::size_t i) { return r.entries_[i].name; }
  static std::size_t size(const CommandRegistry& r) { return r.entries_.size(); }
};

namespace {

// A name's position here is its command index: log_frontend must stay at 0, since invoke_handler
// treats index 0 specially, and LengthIndex stores positions as uint8_t, so the table can hold at
// most 256 names.
constexpr std::array<std::string_view, kCommandCount> kNames = {
    "log_frontend",
    "get_tracking_status",
    "toggle_tracking",
    "get_daily_summary",
    "get_timeline",
    "get_heatmap_data",
    "get_top_apps",
    "get_settings",
    "update_settings",
    "add_rule",
    "update_rule",
    "delete_rule",
    "get_app_weekly_trend",
    "get_custom_range_report",
    "check_distraction",
    "export_data",
    "resolve_wechat_qrcode_url",
    "get_categories",
    "add_category",
    "update_category",
    "delete_category",
    "get_detected_apps",
    "set_app_category",
    "get_user_app_categories",
    "check_permissions",
    "request_accessibility_permission",
    "open_permission_settings",
    "open_notification_settings",
    "get_idle_time",
    "start_tracking",
    "stop_tracking",
    "create_goal",
    "get_all_goals",
    "get_goals_with_progress",
    "update_goal",
    "delete_goal",
    "update_goal_progress",
    "get_check_in_stats",
    "get_check_in",
    "save_check_in",
    "get_current_streak",
    "save_streak",
    "process_daily_check_in",
    "get_month_check_ins",
    "get_protection_shields",
    "get_shield_usage",
    "check_streak_break",
    "get_user_level",
    "add_points",
    "get_recent_point_logs",
    "get_level_infos",
    "get_achievements_with_status",
    "unlock_achievement",
    "update_achievement_progress",
    "get_unnotified_achievements",
    "mark_achievement_notified",
    "get_total_focus_seconds",
    "get_usage_days",
    "evaluate_achievements",
    "get_gamification_stats",
    "get_daily_quests",
    "claim_quest_bonus",
    "enable_autostart",
    "disable_autostart",
    "is_autostart_enabled",
    "get_weekly_report",
    "get_monthly_report",
    "send_notification",
    "check_and_notify_achievements",
    "refresh_app_icon",
    "refresh_missing_icons",
    "get_database_info",
    "clear_data",
    "backup_database",
    "get_domain_stats",
    "get_domain_stats_range",
    "get_page_stats",
    "get_page_stats_range",
    "get_all_apps",
    "get_all_categories",
    "get_events_since",
    "get_all_check_ins",
    "get_all_user_achievements",
    "get_point_logs_since",
    "get_all_streaks",
    "get_goal_progress_since",
    "get_all_daily_aggs",
    "get_daily_aggs_since",
    "get_all_heatmap_hourly",
    "get_heatmap_hourly_since",
    "get_all_rules",
    "get_all_shield_usage",
    "update_tray_user",
    "clear_tray_user",
    "import_restore_data",
    "get_local_data_counts",
    "get_kv_setting",
    "set_kv_setting",
    "start_focus_session",
    "end_focus_session",
    "get_active_focus_session",
    "get_focus_session_report",
    "get_focus_history",
    "get_focus_rules",
    "add_focus_rule",
    "remove_focus_rule",
    "focus_grant_break",
    "focus_return_to_app",
    "set_tray_labels",
    "get_top_apps_range",
    "get_pending_milestones",
    "mark_milestones_seen",
};

// "request_accessibility_permission" is 32 characters, the longest name; a longer name in kNames
// would index past by_len.
constexpr std::size_t kMaxNameLen = 32;

// The longest front-end log line, in characters; longer ones are cut.
constexpr std::size_t kLogLineChars = 16384;

// Buckets table positions by name length so a lookup compares only names of equal length; a
// 12-character query such as "get_top_apps" is checked only against the 12-character bucket.
struct LengthIndex {
  std::array<std::vector<std::uint8_t>, kMaxNameLen + 1> by_len;
  LengthIndex() {
    for (std::size_t i = 0; i < kNames.size(); ++i) by_len[kNames[i].size()].push_back(static_cast<std::uint8_t>(i));
  }
};

// Built once on first use; function-local static initialisation is thread-safe in C++.
const LengthIndex& length_index() {
  static const LengthIndex idx;
  return idx;
}

// Quoted and escaped JSON text, the form every error reply takes.
std::string json_string(std::string_view text) {
  std::string out;
  append_json_string(out, text);
  return out;
}

// Decodes one UTF-8 code point at s[i]; the text comes from parsed JSON, so it
// is well formed.
char32_t decode(std::string_view s, std::size_t i, std::size_t& len) {
  auto c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) { len = 1; return c; }
  // The lead byte sets the continuation count, and 0x3F >> n keeps its payload bits: E2 80 A8
  // gives n = 2, mask 0x0F, payload 0x2, then (0x2 << 6 | 0x00) << 6 | 0x28 = U+2028.
  int n = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
  char32_t cp = c & (0x3F >> n);
  // Stops at the end of the text, so a cut-off sequence yields only the bits read.
  for (int k = 1; k <= n && i + k < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  len = static_cast<std::size_t>(n) + 1;
  return cp;
}

// ASCII tab to carriage return, space, NEL, no-break space, the ogham space mark, the U+2000 to
// U+200A spaces, the line and paragraph separators and the other wide spaces.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Trims white space from both ends by code point; "  x" followed by U+3000 gives "x".
std::string_view trim_unicode(std::string_view s) {
  std::size_t start = 0;
  while (start < s.size()) {
    std::size_t len;
    if (!is_white_space(decode(s, start, len))) break;
    start += len;
  }
  std::size_t end = s.size();
  while (end > start) {
    std::size_t b = end - 1;
    while (b > start && (static_cast<unsigned char>(s[b]) & 0xC0) == 0x80) --b;
    std::size_t len;
    if (!is_white_space(decode(s, b, len))) break;
    end = b;
  }
  return s.substr(start, end - start);
}

// Object keys in ascending order at every level; repeated keys stay, in order.
Json sorted_keys(const Json& v) {
  if (v.is_array()) {
    Json out = Json::array();
    for (const Json& e : v) out.push_back(sorted_keys(e));
    return out;
  }
  if (!v.is_object()) return v;
  std::vector<std::pair<std::string, const Json*>> members;
  for (auto it = v.begin(); it != v.end(); ++it) members.emplace_back(it.key(), &it.value());
  // A stable sort keeps repeated keys in their original relative order.
  std::stable_sort(members.begin(), members.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  Json out = Json::object();
  // The cast treats the object's storage as a vector of key/value pairs; appending to it skips key
  // lookup, which is what keeps repeated keys.
  auto& raw = static_cast<std::vector<std::pair<const std::string, Json>>&>(out.get_ref<Json::object_t&>());
  for (auto& [k, val] : members) raw.emplace_back(k, sorted_keys(*val));
  return out;
}

// The handler each table name starts with; its error names the command through ctx.command.
Result<Json> not_available(CommandContext& ctx, const Json&) {
  return err(fmt::format("命令尚未实现: {}", ctx.command));
}

void run_command(Dispatcher& d, std::size_t idx, const Json& args, const Reply& reply) {
  std::string_view name = CommandRegistryAccess::name(d.registry, idx);
  // A dispatcher without state answers every command with this error instead of running it.
  if (!d.state) {
    reply(false, json_string(fmt::format(
                     "state not managed for field `state` on command `{}`. Register the state before using it.", name)));
    return;
  }
  CommandContext ctx{*d.state, name};
  Result<Json> r = CommandRegistryAccess::at(d.registry, idx)(ctx, args);
  if (r.ok()) {
    reply(true, to_compact(*r));
  } else {
    reply(false, json_string(r.error()));
  }
}

}  // namespace

const std::array<std::string_view, kCommandCount>& command_names() { return kNames; }

std::optional<std::size_t> command_index(std::string_view name) {
  // Keeps the by_len index in range; any longer name cannot be in the table.
  if (name.size() > kMaxNameLen) return std::nullopt;
  for (std::uint8_t i : length_index().by_len[name.size()]) {
    if (kNames[i] == name) return i;
  }
  return std::nullopt;
}

std::string escape_controls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    std::size_t len;
    char32_t c = decode(text, i, len);
    if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c == '\t') out += "\\t";
    else if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029)
      out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(c));
    else out.append(text.substr(i, len));
    i += len;
  }
  return out;
}

Result<Json> log_frontend(const Json& args) {
  // An empty state is enough, since the context here only feeds the argument readers.
  AppState none;
  CommandContext ctx{none, "log_frontend"};
  auto scope = arg_text(ctx, args, "scope");
  if (!scope.ok()) return std::move(scope).take_error();
  auto message = arg_text(ctx, args, "message");
  if (!message.ok()) return std::move(message).take_error();
  const Json* meta = args.is_object() ? find_member(args, "meta") : nullptr;
  // A null meta counts as absent, so nothing is appended for it.
  if (meta != nullptr && meta->is_null()) meta = nullptr;

  std::string_view s = trim_unicode(*scope);
  std::string_view m = trim_unicode(*message);
  // Text that is only white space is refused as well as empty text.
  if (s.empty() || m.empty()) return err("log_message_invalid");

  // Logged as an error when the scope contains "error" (for instance "net-error") or meta carries
  // a string errorCode.
  bool is_error = s.find("error") != std::string_view::npos;
  if (meta != nullptr && meta->is_object()) {
    const Json* code = find_member(*meta, "errorCode");
    if (code != nullptr && code->is_string()) is_error = true;
  }
  std::string line = "[" + escape_controls(s) + "] " + escape_controls(m);
  // Sorting the keys makes the same meta give the same line whatever order the page sent.
  if (meta != nullptr) line += " " + escape_controls(to_compact(sorted_keys(*meta)));
  // A page can send any amount of text; the log keeps the head of it.
  line = cut_chars(line, kLogLineChars);
  log::write(is_error ? log::Level::Error : log::Level::Info, log::kCommands, line);
  return Json(nullptr);
}

std::shared_ptr<Dispatcher> make_dispatcher(std::shared_ptr<AppState> state, std::size_t workers) {
  auto d = std::make_shared<Dispatcher>();
  d->state = std::move(state);
  // Stubs are set in table order first, so every table position exists before the register_* calls
  // replace entries.
  for (std::string_view name : kNames) d->registry.set(name, {}, not_available);
  // The texts are not bounded here: a long line is cut, not refused.
  d->registry.set("log_frontend", {arg::text("scope", 0), arg::text("message", 0), arg::any("meta")},
                  [](CommandContext&, const Json& args) { return log_frontend(args); });
  register_core_commands(d->registry);
  register_tracking_commands(d->registry);
  register_report_commands(d->registry);
  register_focus_commands(d->registry);
  register_goal_commands(d->registry);
  register_gamification_commands(d->registry);
  register_data_commands(d->registry);
  register_credential_commands(d->registry);
  // The pool is created after every registration, so no task sees a partly filled registry.
  d->pool = std::make_unique<WorkerPool>(workers);
  return d;
}

bool invoke_handler(Dispatcher& d, std::string_view command, Json args, Reply reply) {
  auto idx = command_index(command);
  if (!idx) {
    // Commands registered beyond the table (the credential store's).
    for (std::size_t i = kCommandCount; i < CommandRegistryAccess::size(d.registry); ++i) {
      // The loop does not stop at a match, so the last entry with that name wins.
      if (CommandRegistryAccess::name(d.registry, i) == command) idx = i;
    }
    if (!idx) return false;
  }
  // Runs on the caller's thread, so the reply is sent before this returns.
  if (*idx == 0) {  // log_frontend: answered before returning
    run_command(d, *idx, args, reply);
    return true;
  }
  // The task holds a raw pointer, so the dispatcher must outlive every task still queued.
  Dispatcher* dp = &d;
  std::size_t i = *idx;
  d.pool->submit([dp, i, args = std::move(args), reply = std::move(reply)] { run_command(*dp, i, args, reply); });
  return true;
}

void dispatch(Dispatcher& d, std::string_view command, Json args, Reply reply) {
  // The reply is passed as a copy because it is still needed for the not-found answer.
  if (invoke_handler(d, command, std::move(args), reply)) return;
  reply(false, json_string(fmt::format("Command {} not found", quoted_part(command))));
}

}  // namespace dw
