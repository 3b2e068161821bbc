/*
 * Tests the dispatcher from outside: the exact name table and its lookup, the refusal of unknown
 * names, commands added beyond the table, the argument readers' error texts, how a body's result
 * or error reaches the reply, single answers under concurrent calls, and log_frontend's levels,
 * trimming and escapes. Most tests go through call, which blocks on a promise until the reply
 * arrives. A body run on a worker thread is therefore awaited the same way as an answer given
 * inline. Each test builds its own dispatcher with four workers and a fresh AppState.
 */
#include "commands/dispatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <map>
#include <thread>

#include "lib/log.h"

namespace dw {
namespace {

// One reply as received: the ok flag and the compact JSON text, which for an error is the message
// written as a JSON string.
struct Answer {
  bool ok = false;
  std::string json;
};

// The promise turns the callback into a blocking result. The callback may run on a pool thread.
// Capturing p by reference holds because f.get() cannot return before the reply has set it. A
// reply that never came would block here, and a second one would make set_value throw.
Answer call(Dispatcher& d, std::string_view cmd, const char* args_text) {
  auto args = parse_json(args_text);
  EXPECT_TRUE(args.ok()) << args_text;
  std::promise<Answer> p;
  auto f = p.get_future();
  dispatch(d, cmd, *args, [&p](bool ok, std::string json) { p.set_value(Answer{ok, std::move(json)}); });
  return f.get();
}

// A new dispatcher for each test, so a body replaced through registry.set stays within the test
// that replaced it.
std::shared_ptr<Dispatcher> test_dispatcher() { return make_dispatcher(std::make_shared<AppState>(), 4); }

// The command contract's table, row by row in registration order (the
// leading comment is the row number of a line's first name).
TEST(Dispatcher, NameTableIsExactAndComplete) {
  // Spelled out here rather than taken from command_names, so a renamed, moved or dropped command
  // fails with its row number.
  const std::array<std::string_view, kCommandCount> contract = {
      /*   1 */ "log_frontend", "get_tracking_status", "toggle_tracking", "get_daily_summary", "get_timeline",
      /*   6 */ "get_heatmap_data", "get_top_apps", "get_settings", "update_settings", "add_rule", "update_rule",
      /*  12 */ "delete_rule", "get_app_weekly_trend", "get_custom_range_report", "check_distraction", "export_data",
      /*  17 */ "resolve_wechat_qrcode_url", "get_categories", "add_category", "update_category", "delete_category",
      /*  22 */ "get_detected_apps", "set_app_category", "get_user_app_categories", "check_permissions",
      /*  26 */ "request_accessibility_permission", "open_permission_settings", "open_notification_settings",
      /*  29 */ "get_idle_time", "start_tracking", "stop_tracking", "create_goal", "get_all_goals",
      /*  34 */ "get_goals_with_progress", "update_goal", "delete_goal", "update_goal_progress", "get_check_in_stats",
      /*  39 */ "get_check_in", "save_check_in", "get_current_streak", "save_streak", "process_daily_check_in",
      /*  44 */ "get_month_check_ins", "get_protection_shields", "get_shield_usage", "check_streak_break",
      /*  48 */ "get_user_level", "add_points", "get_recent_point_logs", "get_level_infos", "get_achievements_with_status",
      /*  53 */ "unlock_achievement", "update_achievement_progress", "get_unnotified_achievements",
      /*  56 */ "mark_achievement_notified", "get_total_focus_seconds", "get_usage_days", "evaluate_achievements",
      /*  60 */ "get_gamification_stats", "get_daily_quests", "claim_quest_bonus", "enable_autostart", "disable_autostart",
      /*  65 */ "is_autostart_enabled", "get_weekly_report", "get_monthly_report", "send_notification",
      /*  69 */ "check_and_notify_achievements", "refresh_app_icon", "refresh_missing_icons", "get_database_info",
      /*  73 */ "clear_data", "backup_database", "get_domain_stats", "get_domain_stats_range", "get_page_stats",
      /*  78 */ "get_page_stats_range", "get_all_apps", "get_all_categories", "get_events_since", "get_all_check_ins",
      /*  83 */ "get_all_user_achievements", "get_point_logs_since", "get_all_streaks", "get_goal_progress_since",
      /*  87 */ "get_all_daily_aggs", "get_daily_aggs_since", "get_all_heatmap_hourly", "get_heatmap_hourly_since",
      /*  91 */ "get_all_rules", "get_all_shield_usage", "update_tray_user", "clear_tray_user", "import_restore_data",
      /*  96 */ "get_local_data_counts", "get_kv_setting", "set_kv_setting", "start_focus_session", "end_focus_session",
      /* 101 */ "get_active_focus_session", "get_focus_session_report", "get_focus_history", "get_focus_rules",
      /* 105 */ "add_focus_rule", "remove_focus_rule", "focus_grant_break", "focus_return_to_app", "set_tray_labels",
      /* 110 */ "get_top_apps_range", "get_pending_milestones", "mark_milestones_seen",
  };
  // Both directions are checked: the name at each position, and command_index giving that position
  // back for the name.
  const auto& names = command_names();
  for (std::size_t i = 0; i < kCommandCount; ++i) {
    EXPECT_EQ(names[i], contract[i]) << "row " << i + 1;
    EXPECT_EQ(command_index(contract[i]), i) << contract[i];
  }
}

// Matching is exact: a trailing space, another letter case, a prefix, the empty name and a longer
// name are all unknown. invoke_handler returns false without calling the reply. dispatch then
// answers not ok with the name quoted into the message, so the empty name gives "Command  not
// found" with two spaces.
TEST(Dispatcher, UnknownNamesAreRejected) {
  auto d = test_dispatcher();
  for (const char* name : {"get_daily_summary ", "Get_daily_summary", "get_daily", "", "nope",
                           "get_daily_summary_and_something_longer_than_any"}) {
    bool called = false;
    EXPECT_FALSE(invoke_handler(*d, name, Json::object(), [&](bool, std::string) { called = true; })) << name;
    EXPECT_FALSE(called);
    Answer a = call(*d, name, "{}");
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.json, "\"Command " + std::string(name) + " not found\"");
  }
}

TEST(Dispatcher, CommandsRegisteredBeyondTheTableAreDispatched) {
  auto d = test_dispatcher();
  // registry.set can add a name outside the fixed table, and the body sees its own name in
  // ctx.command.
  d->registry.set("test_only_command", {}, [](CommandContext& ctx, const Json&) -> Result<Json> {
    return Json(std::string(ctx.command));
  });
  Answer a = call(*d, "test_only_command", "{}");
  EXPECT_TRUE(a.ok);
  EXPECT_EQ(a.json, "\"test_only_command\"");
  // One letter short is not found, so registered names are not matched by prefix.
  EXPECT_EQ(call(*d, "test_only_comman", "{}").json, "\"Command test_only_comman not found\"");
}

// Calls the readers directly with a context named get_top_apps and key k. Each failure should read
// "invalid args `k` for command `get_top_apps`: " followed by the reader's own message.
TEST(Dispatcher, ArgumentErrorsNameTheKeyAndTheCommand) {
  AppState state;
  CommandContext ctx{state, "get_top_apps"};
  using Read = std::function<std::string(const Json&)>;
  auto msg = [](const auto& r) { return r.ok() ? std::string("ok") : r.error(); };
  const std::map<std::string, Read> readers = {
      {"text", [&](const Json& a) { return msg(arg_text(ctx, a, "k")); }},
      {"opt_text", [&](const Json& a) { return msg(arg_opt_text(ctx, a, "k")); }},
      {"bool", [&](const Json& a) { return msg(arg_bool(ctx, a, "k")); }},
      {"i32", [&](const Json& a) { return msg(arg_i32(ctx, a, "k")); }},
      {"u32", [&](const Json& a) { return msg(arg_u32(ctx, a, "k")); }},
      {"i64", [&](const Json& a) { return msg(arg_i64(ctx, a, "k")); }},
      {"u64", [&](const Json& a) { return msg(arg_u64(ctx, a, "k")); }},
      {"count", [&](const Json& a) { return msg(arg_count(ctx, a, "k")); }},
      {"list", [&](const Json& a) { return msg(arg_text_list(ctx, a, "k")); }},
  };
  struct Case {
    const char* reader;
    const char* args;
    const char* inner;  // "ok" when the read succeeds
  };
  // A missing key also names the command inside the inner text. null is refused by text but
  // accepted by opt_text, and unrelated keys are ignored. count shows 1e3 as floating point 1000.0
  // and accepts the largest 64-bit value. i32 accepts -2147483648, and u32 refuses 2^32 =
  // 4294967296. A top-level array counts as lacking the key.
  const Case cases[] = {
      {"text", R"({})", "command get_top_apps missing required key k"},
      {"text", R"({"k":5})", "invalid type: integer `5`, expected a string"},
      {"text", R"({"k":null})", "invalid type: null, expected a string"},
      {"text", R"({"k":" x ","other":[1]})", "ok"},
      {"opt_text", R"({})", "ok"},
      {"opt_text", R"({"k":null})", "ok"},
      {"opt_text", R"({"k":7})", "invalid type: integer `7`, expected a string"},
      {"bool", R"({"k":"yes"})", "invalid type: string \"yes\", expected a boolean"},
      {"bool", R"({"k":false})", "ok"},
      {"count", R"({"k":-1})", "invalid value: integer `-1`, expected usize"},
      {"count", R"({"k":2.5})", "invalid type: floating point `2.5`, expected usize"},
      {"count", R"({"k":1e3})", "invalid type: floating point `1000.0`, expected usize"},
      {"count", R"({"k":"3"})", "invalid type: string \"3\", expected usize"},
      {"count", R"({"k":18446744073709551615})", "ok"},
      {"i32", R"({"k":3000000000})", "invalid value: integer `3000000000`, expected i32"},
      {"i32", R"({"k":-2147483648})", "ok"},
      {"u32", R"({"k":-1})", "invalid value: integer `-1`, expected u32"},
      {"u32", R"({"k":4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {"i64", R"({"k":9223372036854775808})", "invalid value: integer `9223372036854775808`, expected i64"},
      {"i64", R"({"k":true})", "invalid type: boolean `true`, expected i64"},
      {"u64", R"({"k":{}})", "invalid type: map, expected u64"},
      {"list", R"({"k":{}})", "invalid type: map, expected a sequence"},
      {"list", R"({"k":["a",1]})", "invalid type: integer `1`, expected a string"},
      {"list", R"({"k":["a","b"]})", "ok"},
      {"list", R"([])", "command get_top_apps missing required key k"},
  };
  for (const auto& c : cases) {
    std::string got = readers.at(c.reader)(*parse_json(c.args));
    std::string want = std::string(c.inner) == "ok" ? "ok" : "invalid args `k` for command `get_top_apps`: " + std::string(c.inner);
    EXPECT_EQ(got, want) << c.reader << " " << c.args;
  }
}

TEST(Dispatcher, BodyErrorsAndResultsReachTheReply) {
  auto d = test_dispatcher();
  // The replacement body reads date before limit, so when both are wrong only the date error is
  // reported. Argument errors carry the readers' prefix. The body's own error passes through
  // unprefixed, as a JSON string with its quotes escaped and its non-ASCII text kept as is. Extra
  // keys are ignored.
  d->registry.set("get_top_apps", {}, [](CommandContext& ctx, const Json& args) -> Result<Json> {
    auto date = arg_text(ctx, args, "date");
    if (!date.ok()) return std::move(date).take_error();
    auto limit = arg_count(ctx, args, "limit");
    if (!limit.ok()) return std::move(limit).take_error();
    if (*date == "bad") return err("日期格式错误: \"bad\"");
    return Json::array({*date, *limit, 0.5});
  });
  struct Case {
    const char* args;
    bool ok;
    const char* json;
  };
  const Case cases[] = {
      {R"({"date":"2024-05-01","limit":3,"extra":{"x":1}})", true, R"(["2024-05-01",3,0.5])"},
      {R"({"date":5,"limit":-1})", false, R"("invalid args `date` for command `get_top_apps`: invalid type: integer `5`, expected a string")"},
      {R"({"date":"x","limit":-1})", false, R"("invalid args `limit` for command `get_top_apps`: invalid value: integer `-1`, expected usize")"},
      {R"({"date":"bad","limit":1})", false, R"("日期格式错误: \"bad\"")"},
  };
  for (const auto& c : cases) {
    Answer a = call(*d, "get_top_apps", c.args);
    EXPECT_EQ(a.ok, c.ok) << c.args;
    EXPECT_EQ(a.json, c.json) << c.args;
  }
}

// Four callers send 50 commands each, ids 0 to 199. The 200 microsecond sleep in the body keeps
// several commands in flight on the four workers at once. Each reply must carry its own id back,
// and each id must be answered exactly once.
TEST(Dispatcher, ConcurrentCommandsAreEachAnsweredOnce) {
  auto d = test_dispatcher();
  d->registry.set("get_kv_setting", {}, [](CommandContext& ctx, const Json& args) -> Result<Json> {
    auto key = arg_text(ctx, args, "key");
    if (!key.ok()) return std::move(key).take_error();
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    return Json(*key);
  });
  constexpr int kThreads = 4, kEach = 50;
  // One counter per id, starting at zero. They are atomics because replies arrive on worker
  // threads.
  std::vector<std::atomic<int>> answers(kThreads * kEach);
  std::atomic<int> wrong{0}, total{0};
  std::vector<std::thread> callers;
  for (int t = 0; t < kThreads; ++t) {
    callers.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        int id = t * kEach + i;
        Json args = {{"key", std::to_string(id)}};
        dispatch(*d, "get_kv_setting", args, [&, id](bool ok, std::string json) {
          if (!ok || json != "\"" + std::to_string(id) + "\"") ++wrong;
          ++answers[id];
          ++total;
        });
      }
    });
  }
  for (auto& c : callers) c.join();
  // dispatch only queues the work, so replies can still be arriving after the callers join. This
  // waits at most 200 × 10 ms = 2 s for all 200, and any still missing then fail the per-id check.
  for (int i = 0; i < 200 && total < kThreads * kEach; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  d.reset();  // joins the workers: no answer can come after this
  EXPECT_EQ(wrong, 0);
  for (auto& a : answers) EXPECT_EQ(a, 1);
}

// A scope or message that is blank after trimming is answered "log_message_invalid" with no line
// logged; plain spaces, an ideographic space and a tab all count as blank. Scope and message are
// trimmed, so " started\n" loses its line break, and a null meta adds nothing. ERROR is chosen
// only for the exact scope frontend.error, or for a meta object whose errorCode is a string. A
// numeric code, or one inside an array, stays INFO.
TEST(LogFrontend, LevelsTrimmingAndEscapes) {
  log::Capture cap(log::Level::Info);
  struct Case {
    const char* args;
    const char* answer;  // the reply JSON
    const char* line;    // the captured line, "" for none
  };
  const Case cases[] = {
      {R"({"scope":"  ","message":"x"})", R"("log_message_invalid")", ""},
      {R"({"scope":"ui","message":"\u3000\t"})", R"("log_message_invalid")", ""},
      {R"({"message":"x"})", R"("invalid args `scope` for command `log_frontend`: command log_frontend missing required key scope")", ""},
      {R"({"scope":" app ","message":" started\n","meta":null})", "null", "INFO [dayweaver_lib::commands] [app] started"},
      {R"({"scope":"frontend.error","message":"boom"})", "null", "ERROR [dayweaver_lib::commands] [frontend.error] boom"},
      {R"({"scope":"frontend.ERROR","message":"boom"})", "null", "INFO [dayweaver_lib::commands] [frontend.ERROR] boom"},
      {R"({"scope":"sync","message":"m","meta":{"errorCode":"E42"}})", "null",
       R"(ERROR [dayweaver_lib::commands] [sync] m {"errorCode":"E42"})"},
      {R"({"scope":"sync","message":"m","meta":{"errorCode":42}})", "null",
       R"(INFO [dayweaver_lib::commands] [sync] m {"errorCode":42})"},
      {R"({"scope":"s","message":"m","meta":[{"errorCode":"x"}]})", "null",
       R"(INFO [dayweaver_lib::commands] [s] m [{"errorCode":"x"}])"},
      {R"({"scope":"s","message":"m","meta":{"b":1.0,"a":{"d":1,"c":"x"}}})", "null",
       R"(INFO [dayweaver_lib::commands] [s] m {"a":{"c":"x","d":1},"b":1.0})"},
      {R"({"scope":"a\nINFO [dayweaver_lib] x","message":"one\r\ntwo\u2028three\u0007"})", "null",
       R"(INFO [dayweaver_lib::commands] [a\nINFO [dayweaver_lib] x] one\r\ntwo\u{2028}three\u{7})"},
  };
  auto d = test_dispatcher();
  for (const auto& c : cases) {
    auto before = cap.lines().size();
    bool answered = false;
    std::string json;
    // log_frontend answers before invoke_handler returns, which the by-reference capture of
    // answered and json relies on.
    ASSERT_TRUE(invoke_handler(*d, "log_frontend", *parse_json(c.args), [&](bool, std::string j) {
      answered = true;
      json = std::move(j);
    }));
    EXPECT_TRUE(answered) << "answered before returning: " << c.args;
    EXPECT_EQ(json, c.answer) << c.args;
    auto lines = cap.lines();
    // An empty expected line means no line may have been added.
    if (std::string(c.line).empty()) {
      EXPECT_EQ(lines.size(), before) << c.args;
    } else {
      ASSERT_EQ(lines.size(), before + 1) << c.args;
      EXPECT_EQ(lines.back(), c.line);
      EXPECT_EQ(lines.back().find('\n'), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace dw
