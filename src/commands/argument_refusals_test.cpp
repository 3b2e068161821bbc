// Every command with arguments, walked from the dispatcher's own table: for
// each declared argument, values of the wrong type, outside the declared span
// and oversized are refused in the argument form, quote at most a short head
// of what was sent, and leave every table of the database as it was. A
// command added to the table is covered by these tests as it is registered.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "commands/dispatcher.h"
#include "commands/test_call.h"
#include "database/database.h"
#include "database/schema.h"
#include "lib/log.h"
#include "lib/startup.h"
#include "lib/tray.h"
#include "platform/fake/fake_platform.h"
#include "tracker/tracker_state.h"

namespace dw {
namespace {

namespace fs = std::filesystem;
using Kind = ArgSpec::Kind;

const std::string kMiB(1 << 20, 'x');

// A valid value of each record a command takes; the walk changes one field at
// a time. A record without a sample fails the walk.
const std::map<std::string, Json, std::less<>>& samples() {
  // Built once, on the first call, by the lambda. The keys are the record names that arguments
  // declare in `what`. The transparent comparator `std::less<>` lets `find` take those names
  // without building a `std::string` first.
  static const std::map<std::string, Json, std::less<>> s = [] {
    std::map<std::string, Json, std::less<>> m;
    // Each number lies inside the span the named cases below probe: 180 lies between the accepted
    // idle edges 10 and 86400, and 2000 between the sampling edges 500 and 60000.
    m["Settings"] = *parse_json(R"({"recordWindowTitle":true,"recordUrl":true,"blacklistedApps":["game.exe"],
      "blacklistedDomains":["example.com"],"idleThresholdSeconds":180,"sampleIntervalMs":2000,"autoStart":true,
      "showTrayIcon":true,"focusStrictness":"notify"})");
    // A score of -0.5 lies inside the span whose ends, -1.0 and 1.0, the edges test takes.
    m["Rule"] = *parse_json(R"({"ruleId":"r1","matchType":"process","pattern":"game","categoryId":"cat_media",
      "productivityScore":-0.5,"enabled":true})");
    m["Category"] = *parse_json(R"({"categoryId":"custom","name":"Custom","color":"#6B7280","scoreDefault":0.5,
      "icon":"Folder","description":"mine","isCustom":true,"sortOrder":3})");
    // A target of 7200 seconds is two hours, inside the 0 to 86400 span. The fixture stores this
    // goal as g1, so the create cases below give another id.
    m["Goal"] = *parse_json(R"({"goalId":"g1","goalType":"daily_focus","name":"Deep work","targetValue":7200,
      "targetUnit":"seconds","categoryId":"cat_dev","isLimit":false,"enabled":true,
      "createdAt":"2024-05-07T08:00:00Z","updatedAt":"2024-05-07T08:00:00Z"})");
    m["GoalProgress"] = *parse_json(R"({"id":"g1_2024-05-07","goalId":"g1","date":"2024-05-07","currentValue":60,
      "targetValue":7200,"completed":true,"completedAt":"2024-05-07T09:00:00Z"})");
    // The points agree with each other: 15 base points times a multiplier of 1.2 is 18.
    m["CheckIn"] = *parse_json(R"({"date":"2024-05-06","activeSec":3600,"focusSec":1800,"efficiency":0.5,
      "isValid":true,"isMakeup":false,"createdAt":"2024-05-06T20:00:00Z","tier":"standard","basePoints":15,
      "bonusMultiplier":1.2,"totalPoints":18})");
    // From 2024-05-01 to 2024-05-07 is seven days counted inclusively, matching a length of 7. The
    // reward 7 is one of the claims the edges test accepts (7, 14, 30, 60, 100); 8 is refused.
    m["Streak"] = *parse_json(R"({"streakId":"s1","startDate":"2024-05-01","endDate":"2024-05-07","length":7,
      "isCurrent":true,"rewardsClaimed":[7]})");
    m["TrayLabels"] = *parse_json(R"({"focusLabel":"Focus","focusRemaining":"12:00 left","startFocus":"Start",
      "notLoggedIn":"Not signed in","showWindow":"Show","quit":"Quit"})");
    // A point source is a bare text rather than an object, so `field_values` gives it only the
    // oversized case.
    m["PointSource"] = Json("share");
    // An empty object has no fields to vary, so it gets only the wrong types and null.
    m["RestoreData"] = Json::object();
    return m;
  }();
  return s;
}

// The sample record with some fields set otherwise.
Json sample_with(const char* record, const std::map<std::string, Json>& fields) {
  // The record's sample is copied, and each listed field replaces or adds a key. Every caller
  // names a record that `samples` holds.
  Json r = samples().find(record)->second;
  for (const auto& [k, v] : fields) r[k] = v;
  return r;
}

// A value the argument accepts: the body never runs, because a later argument
// is refused first.
Json accepted(const ArgSpec& a) {
  // Each kind gets its least demanding value: the first declared choice, the declared lower bound
  // `a.lo`, an empty list or null. Each of these is meant to pass that argument's check.
  switch (a.kind) {
    case Kind::text:
    case Kind::opt_text:
      return a.choices.empty() ? Json("x") : Json(std::string(a.choices.front()));
    case Kind::boolean:
      return Json(true);
    case Kind::i32:
    case Kind::i64:
      return Json(a.lo);
    case Kind::u32:
    case Kind::u64:
    case Kind::count:
      // Unsigned kinds are stored as an unsigned JSON number, so the value has the same form a
      // front end sends for them.
      return Json(static_cast<std::uint64_t>(a.lo));
    case Kind::text_list:
      return Json::array();
    case Kind::record:
      return samples().find(a.what)->second;
    case Kind::any:
      return Json(nullptr);
  }
  // This is reached only if `kind` holds no listed enumerator; it keeps every path returning a
  // value.
  return Json(nullptr);
}

// A refused value, with a label that names the case in failure messages, such as "targetValue as
// 1e308".
struct Bad {
  Json value;
  std::string what;
};

// Lists every JSON type other than that of `good`, except the fraction, which is always added.
// Callers decide whether a fraction counts as wrong: integer arguments keep it, while number
// fields of a record skip it. For example, `wrong_types(Json(1))` gives the text "5", 2.5, true,
// [1] and {"a":1}.
std::vector<Bad> wrong_types(const Json& good) {
  std::vector<Bad> out;
  if (!good.is_string()) out.push_back({Json("5"), "a text"});
  if (!good.is_number()) out.push_back({Json(5), "an integer"});
  out.push_back({Json(2.5), "a fraction"});
  if (!good.is_boolean()) out.push_back({Json(true), "a boolean"});
  if (!good.is_array()) out.push_back({Json::array({1}), "a list"});
  if (!good.is_object()) out.push_back({Json::object({{"a", 1}}), "an object"});
  return out;
}

// Numbers past every span a field of a record accepts.
std::vector<Bad> huge_numbers() {
  // 1e308 and -1e308 are parsed from text, so they arrive as floating values near the ends of the
  // double range. The other three are integers at the 64-bit extremes.
  return {{*parse_json("1e308"), "1e308"},
          {*parse_json("-1e308"), "-1e308"},
          {Json(std::numeric_limits<std::int64_t>::max()), "i64 max"},
          {Json(std::numeric_limits<std::int64_t>::min()), "i64 min"},
          {Json(std::numeric_limits<std::uint64_t>::max()), "u64 max"}};
}

// Each field of a record sample replaced by a value of the wrong type, an
// oversized value and, for numbers, values past any span.
std::vector<Bad> field_values(const Json& sample) {
  // Of the non-object samples only a text gets a case, one 1 MiB text. An empty object yields
  // nothing, because the loop below never runs.
  std::vector<Bad> out;
  if (!sample.is_object()) {
    if (sample.is_string()) out.push_back({Json(kMiB), "a 1 MiB name"});
    return out;
  }
  // One field at a time changes and the rest stay as in the sample. A refusal can then come only
  // from the changed field.
  for (auto it = sample.begin(); it != sample.end(); ++it) {
    const std::string field = it.key();
    // Copies the whole sample, swaps in the one bad field, and labels the case "<field> as
    // <what>".
    auto with = [&](Json v, const std::string& what) {
      Json r = sample;
      r[field] = std::move(v);
      out.push_back({std::move(r), field + " as " + what});
    };
    const Json& good = it.value();
    for (auto& b : wrong_types(good)) {
      if (good.is_number() && b.value.is_number()) continue;  // a fraction may be a fine number
      if (good.is_null()) continue;  // absent fields: any type is wrong only where one is read
      with(b.value, b.what);
    }
    if (good.is_string()) with(Json(kMiB), "1 MiB");
    if (good.is_number())
      for (auto& b : huge_numbers()) with(b.value, b.what);
    if (good.is_array()) {
      Json many = Json::array();
      // An empty list has no element to copy, so "x" stands in. 100001 copies of it, or of the
      // first element, make the overlong list.
      const Json element = good.empty() ? Json("x") : good.front();
      for (int i = 0; i < 100001; ++i) many.push_back(element);
      with(std::move(many), "100001 elements");
      with(Json::array({Json(kMiB)}), "a 1 MiB element");
    }
  }
  return out;
}

// Derives the refused values for one declared argument from its kind and its declared bounds:
// `max_chars`, `min_chars`, `choices`, `lo`, `hi` and `max_items`.
std::vector<Bad> bad_values(const ArgSpec& a) {
  std::vector<Bad> out;
  auto add = [&](Json v, std::string what) { out.push_back({std::move(v), std::move(what)}); };
  switch (a.kind) {
    case Kind::text:
    case Kind::opt_text:
      for (auto& b : wrong_types(Json("x"))) out.push_back(b);
      // Only a required text refuses null. An optional text may be null.
      if (a.kind == Kind::text) add(Json(nullptr), "null");
      if (a.max_chars) {
        // One character past `max_chars`, all of them single-byte.
        add(Json(std::string(a.max_chars + 1, 'y')), "one character too many");
        // `max_chars` ASCII characters plus one three-byte UTF-8 character. That is one over the
        // bound whether length is counted in characters or bytes.
        add(Json(std::string(a.max_chars, 'y') + "字"), "one wide character too many");
        add(Json(kMiB), "1 MiB");
      }
      if (a.min_chars) add(Json(""), "empty");
      if (!a.choices.empty()) {
        // A value absent from the choice list is refused. So is the first choice with its first
        // letter raised, for example "process" becoming "Process", so the match is case-sensitive.
        add(Json("no_such_choice"), "not one of the choices");
        std::string upper(a.choices.front());
        upper[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(upper[0])));
        add(Json(upper), "a choice in capitals");
      }
      break;
    case Kind::boolean:
      // Only a real boolean counts: the text "true", the integer 1 and null are each refused.
      add(Json("true"), "a text");
      add(Json(1), "an integer");
      add(Json(nullptr), "null");
      break;
    case Kind::i32:
    case Kind::u32:
    case Kind::i64:
    case Kind::u64:
    case Kind::count: {
      for (auto& b : wrong_types(Json(1))) out.push_back(b);
      add(Json(nullptr), "null");
      add(*parse_json("1e308"), "1e308");
      // 1.0 is whole but written as a float, and the integer kinds refuse it all the same.
      add(*parse_json("1.0"), "a whole number written as a float");
      const bool is_signed = a.kind == Kind::i32 || a.kind == Kind::i64;
      // The least value the kind can hold: the 32- or 64-bit signed minimum, or 0 for the unsigned
      // kinds and count.
      const std::int64_t type_min = a.kind == Kind::i32   ? std::numeric_limits<std::int32_t>::min()
                                    : a.kind == Kind::i64 ? std::numeric_limits<std::int64_t>::min()
                                                          : 0;
      // The greatest value the kind can hold. Count shares the unsigned 64-bit maximum.
      const std::uint64_t type_max = a.kind == Kind::i32   ? std::numeric_limits<std::int32_t>::max()
                                     : a.kind == Kind::u32 ? std::numeric_limits<std::uint32_t>::max()
                                     : a.kind == Kind::i64 ? std::numeric_limits<std::int64_t>::max()
                                                           : std::numeric_limits<std::uint64_t>::max();
      // Past the type, then past the declared span at both ends.
      add(*parse_json(is_signed ? std::to_string(type_min) + "9" : std::string("-1")), "below the type");
      // Appending "9" to the text of the greatest value gives a number about ten times larger. For
      // u32, 4294967295 becomes 42949672959, which no 32-bit value holds.
      add(*parse_json(std::to_string(type_max) + "9"), "above the type");
      // Only when the span starts above the type's least value. `a.lo - 1` then stays inside the
      // type. For example, u32 with lo 1 gives 0 twice: just below the span, and as the least
      // value.
      if (a.lo > type_min) {
        add(Json(a.lo - 1), "just below the span");
        add(is_signed ? Json(type_min) : Json(0), "the type's least value");
      }
      // Likewise, `a.hi + 1` cannot pass `type_max`, because `a.hi` is below it.
      if (a.hi < type_max) {
        add(Json(a.hi + 1), "just above the span");
        add(Json(type_max), "the type's greatest value");
      }
      break;
    }
    case Kind::text_list:
      for (auto& b : wrong_types(Json::array())) out.push_back(b);
      add(Json(nullptr), "null");
      add(Json::array({5}), "a list of a number");
      add(Json::array({Json(kMiB)}), "a list of a 1 MiB text");
      // `max_items + 1` copies of "id", one item past the declared bound.
      add(Json(std::vector<std::string>(a.max_items + 1, "id")), "one item too many");
      break;
    case Kind::record: {
      // A record argument must have a sample; the walk test asserts this before this function is
      // called.
      const Json& sample = samples().find(a.what)->second;
      for (auto& b : wrong_types(sample)) out.push_back(b);
      add(Json(nullptr), "null");
      // Adds the per-field cases, each one a whole record with a single field changed.
      for (auto& b : field_values(sample)) out.push_back(std::move(b));
      break;
    }
    case Kind::any:
      // An argument of kind `any` takes every value, so nothing is refused.
      break;
  }
  return out;
}

// Builds a fresh application for each test in its own temporary directory. It has a fake platform,
// a fixed clock, a tracker and a dispatcher, and holds seeded rows so that "unchanged" is checked
// against a non-empty database.
class ArgumentRefusals : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps the directories of parallel test processes apart. `remove_all` clears
    // anything an earlier run left behind.
    dir_ = fs::temp_directory_path() / ("dw-refusals-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fake_ = fake::make_fake_platform(dir_ / "autostart");
    SetupOptions o{dir_, {}, fake_.platform, "/usr/bin/dayweaver"};
    // With the clock fixed, every timestamp a command writes is known. Ended focus sessions, for
    // example, carry 2024-05-07T12:00:00+00:00.
    o.clock.utc_now = [] { return *parse_rfc3339("2024-05-07T12:00:00Z"); };
    auto s = setup_app_state(o);
    ASSERT_TRUE(s.ok()) << s.error();
    state_ = *s;
    // The tracker takes the state's database and clock, so it is made after `setup_app_state`
    // succeeds.
    state_->tracker = make_tracker(fake_.platform, dir_, state_->db, state_->clock);
    dispatcher_ = make_dispatcher(state_, 1);
    // Rows that a refused write would change if it went through.
    for (const char* name : {"add_category", "add_rule", "create_goal", "update_goal_progress", "save_check_in",
                             "save_streak"}) {
      // Takes each command's first declared argument, which is assumed to be the record. It is
      // sent with that record's sample.
      const ArgSpec& a = dispatcher_->registry.arguments(name)->front();
      // This stores g1, r1, custom and the other sample rows. Later add and create cases set a
      // fresh id such as g2 or r2, so an already stored id is not what gets refused.
      auto r = call(name, Json::object({{std::string(a.key), samples().find(a.what)->second}}));
      ASSERT_TRUE(r.ok()) << name << ": " << r.error();
    }
    ASSERT_TRUE(call("set_kv_setting", {{"key", "k"}, {"value", "v"}}).ok());
  }
  void TearDown() override {
    // The fixture drops its references to the dispatcher and the state before the directory that
    // holds the database files is removed.
    dispatcher_.reset();
    state_.reset();
    fs::remove_all(dir_);
  }

  // Looks the command up in the registry and calls it directly, bypassing the dispatcher. The
  // refusal text comes back as the `Result` error.
  Result<Json> call(std::string_view name, const Json& args) {
    const CommandFn* fn = dispatcher_->registry.find(name);
    if (!fn) return err("no command " + std::string(name));
    CommandContext ctx{*state_, name};
    return (*fn)(ctx, args);
  }

  // Every row of every table, as one text.
  std::string tables() {
    // The guard holds the connection for the whole snapshot. Table names come out sorted, so two
    // snapshots line up table by table.
    auto g = state_->db->lock();
    auto names = g->prepare("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
    std::vector<std::string> list;
    while (*names->step()) list.push_back(names->col_text(0));
    std::string out;
    for (const auto& t : list) {
      auto rows = g->prepare("SELECT * FROM \"" + t + "\" ORDER BY rowid");
      // A table without a rowid cannot be ordered by rowid. It is read again with no ORDER BY.
      if (!rows.ok()) rows = g->prepare("SELECT * FROM \"" + t + "\"");
      out += t + ":";
      while (*rows->step()) {
        // Null is written as ∅ so that it differs from an empty text. "|" ends each column, ";"
        // ends each row, and a newline ends each table.
        for (int c = 0; c < rows->column_count(); ++c) out += (rows->is_null(c) ? "∅" : rows->col_text(c)) + "|";
        out += ";";
      }
      out += "\n";
    }
    return out;
  }

  // A query's rows: columns joined by "|", rows by ";".
  std::string rows(const std::string& sql) {
    // Null is shown as NULL here. Two rows of one column each read, for example, "0;cancelled".
    auto g = state_->db->lock();
    auto q = g->prepare(sql);
    EXPECT_TRUE(q.ok()) << sql;
    if (!q.ok()) return "";
    std::string out;
    while (*q->step()) {
      if (!out.empty()) out += ';';
      for (int c = 0; c < q->column_count(); ++c) out += (c ? "|" : "") + (q->is_null(c) ? "NULL" : q->col_text(c));
    }
    return out;
  }

  // Calls the command and expects the argument refusal for key, quoting no
  // more than a short head of the value, with every table unchanged.
  void expect_refused(std::string_view command, const std::string& key, const Json& args, const std::string& what) {
    // Snapshot before the call; the refusal must leave it byte-for-byte the same.
    const std::string before = tables();
    auto r = call(command, args);
    const std::string where = std::string(command) + " " + key + " " + what;
    // An ASSERT inside this helper returns only from the helper, so the walk goes on to the next
    // case.
    ASSERT_FALSE(r.ok()) << where << " was accepted";
    // The refusal must open with this head, checked as a prefix by `rfind(head, 0) == 0`, which
    // names the argument and the command.
    const std::string head = "invalid args `" + key + "` for command `" + std::string(command) + "`: ";
    EXPECT_EQ(r.error().rfind(head, 0), 0u) << where << ": " << r.error().substr(0, 300);
    // Keeping the message under 600 characters shows a 1 MiB value is not echoed back in full.
    EXPECT_LT(r.error().size(), 600u) << where << ": " << r.error().substr(0, 300);
    EXPECT_TRUE(tables() == before) << where << " changed the database";
  }

  fs::path dir_;
  fake::FakePlatform fake_;
  std::shared_ptr<AppState> state_;
  std::shared_ptr<Dispatcher> dispatcher_;
};

TEST_F(ArgumentRefusals, EveryArgumentOfEveryCommandRefusesWhatItCannotTake) {
  // The walk covers the whole table, and the commands registered beyond it.
  const auto registered = dispatcher_->registry.names();
  // Every name in the command table must be registered. The walk runs over the registry, which may
  // hold more commands than the table.
  for (std::string_view name : command_names())
    ASSERT_NE(std::find(registered.begin(), registered.end(), name), registered.end()) << name;
  std::size_t cases = 0;
  for (std::string_view command : registered) {
    const Arguments& args = *dispatcher_->registry.arguments(command);
    for (std::size_t i = 0; i < args.size(); ++i) {
      const ArgSpec& a = args[i];
      if (a.kind == Kind::record) {
        ASSERT_TRUE(samples().count(a.what)) << "no sample of " << a.what << " for " << command;
      }
      // Texts are bounded; only the front end's log lines are cut instead.
      if (a.kind == Kind::text || a.kind == Kind::opt_text || a.kind == Kind::text_list) {
        // Every text argument needs a `max_chars` bound. `log_frontend` alone is exempt, since its
        // line is cut rather than refused.
        EXPECT_TRUE(a.max_chars > 0 || command == "log_frontend") << command << " " << a.key << " is unbounded";
      }
      // The arguments before the one under test get accepted values. The later ones stay absent,
      // so a refusal can only name the argument under test.
      Json prefix = Json::object();
      for (std::size_t k = 0; k < i; ++k) prefix[std::string(args[k].key)] = accepted(args[k]);
      // Optional texts and `any` arguments may be left out, so only the others must refuse a
      // missing key.
      if (a.kind != Kind::opt_text && a.kind != Kind::any)
        expect_refused(command, std::string(a.key), prefix, "missing");
      for (const Bad& b : bad_values(a)) {
        Json call_args = prefix;
        call_args[std::string(a.key)] = b.value;
        expect_refused(command, std::string(a.key), call_args, b.what);
        ++cases;
      }
    }
  }
  // The walk must have produced more than 1000 bad-value cases. A registry that yields few cases
  // fails here.
  EXPECT_GT(cases, 1000u);
}

// Values of the right type that no stored row or front end can mean, named
// one by one: the spans the walk above cannot know.
TEST_F(ArgumentRefusals, ValuesOfTheRightTypeThatMeanNothingAreRefused) {
  struct Case {
    const char* command;
    const char* key;
    Json args;
  };
  const Json huge = Json(std::numeric_limits<std::uint64_t>::max());
  // The spans in these cases are shown by pairs with the edges test. An idle threshold of 9 or
  // 86401 is refused while 10 and 86400 pass; a sampling interval of 499 or 60001 is refused while
  // 500 and 60000 pass. A weekStart of 9999-12-26 is refused while 9999-12-25 passes: its six
  // following days would end on 10000-01-01.
  const std::vector<Case> cases = {
      {"update_settings", "settings", {{"settings", sample_with("Settings", {{"idleThresholdSeconds", huge}})}}},
      {"update_settings", "settings", {{"settings", sample_with("Settings", {{"idleThresholdSeconds", 9223372036854775807}})}}},
      {"update_settings", "settings", {{"settings", sample_with("Settings", {{"idleThresholdSeconds", 9}})}}},
      {"update_settings", "settings", {{"settings", sample_with("Settings", {{"idleThresholdSeconds", 86401}})}}},
      {"update_settings", "settings", {{"settings", sample_with("Settings", {{"sampleIntervalMs", 0}})}}},
      {"update_settings", "settings", {{"settings", sample_with("Settings", {{"sampleIntervalMs", 499}})}}},
      {"update_settings", "settings", {{"settings", sample_with("Settings", {{"sampleIntervalMs", 60001}})}}},
      {"create_goal", "goal", {{"goal", sample_with("Goal", {{"goalId", "g2"}, {"targetValue", -1}})}}},
      {"create_goal", "goal",
       {{"goal", sample_with("Goal", {{"goalId", "g2"}, {"goalType", "efficiency"}, {"targetValue", -1}})}}},
      {"create_goal", "goal", {{"goal", sample_with("Goal", {{"goalId", "g2"}, {"targetValue", 86401}})}}},
      {"create_goal", "goal",
       {{"goal", sample_with("Goal", {{"goalId", "g2"}, {"goalType", "efficiency"}, {"targetValue", 101}})}}},
      {"create_goal", "goal", {{"goal", sample_with("Goal", {{"goalId", ""}})}}},
      {"update_goal", "goal", {{"goal", sample_with("Goal", {{"targetValue", -1}})}}},
      {"save_check_in", "checkIn", {{"checkIn", sample_with("CheckIn", {{"date", "x"}})}}},
      {"save_check_in", "checkIn", {{"checkIn", sample_with("CheckIn", {{"date", ""}})}}},
      {"save_check_in", "checkIn", {{"checkIn", sample_with("CheckIn", {{"date", "2024-5-6"}})}}},
      {"save_check_in", "checkIn", {{"checkIn", sample_with("CheckIn", {{"date", "2024-02-30"}})}}},
      {"save_check_in", "checkIn", {{"checkIn", sample_with("CheckIn", {{"date", "1969-12-31"}})}}},
      {"save_check_in", "checkIn", {{"checkIn", sample_with("CheckIn", {{"activeSec", -1}})}}},
      {"save_check_in", "checkIn", {{"checkIn", sample_with("CheckIn", {{"efficiency", 1e308}})}}},
      {"save_check_in", "checkIn", {{"checkIn", sample_with("CheckIn", {{"efficiency", -0.1}})}}},
      {"save_check_in", "checkIn", {{"checkIn", sample_with("CheckIn", {{"bonusMultiplier", 0.5}})}}},
      {"save_check_in", "checkIn", {{"checkIn", sample_with("CheckIn", {{"basePoints", -1}})}}},
      {"update_goal_progress", "progress", {{"progress", sample_with("GoalProgress", {{"date", "x"}})}}},
      {"update_goal_progress", "progress", {{"progress", sample_with("GoalProgress", {{"currentValue", -1}})}}},
      {"update_goal_progress", "progress", {{"progress", sample_with("GoalProgress", {{"targetValue", -1}})}}},
      {"update_goal_progress", "progress", {{"progress", sample_with("GoalProgress", {{"targetValue", 86401}})}}},
      {"save_streak", "streak", {{"streak", sample_with("Streak", {{"startDate", "x"}})}}},
      {"save_streak", "streak", {{"streak", sample_with("Streak", {{"length", -5}})}}},
      {"save_streak", "streak", {{"streak", sample_with("Streak", {{"endDate", "2024-04-30"}})}}},
      {"save_streak", "streak", {{"streak", sample_with("Streak", {{"rewardsClaimed", Json::array({8})}})}}},
      {"add_rule", "rule", {{"rule", sample_with("Rule", {{"ruleId", "r2"}, {"productivityScore", 1e308}})}}},
      {"add_rule", "rule", {{"rule", sample_with("Rule", {{"ruleId", "r2"}, {"productivityScore", -1e308}})}}},
      {"add_rule", "rule", {{"rule", sample_with("Rule", {{"ruleId", "r2"}, {"productivityScore", 5}})}}},
      {"add_rule", "rule", {{"rule", sample_with("Rule", {{"ruleId", "r2"}, {"productivityScore", -1.5}})}}},
      {"add_rule", "rule", {{"rule", sample_with("Rule", {{"ruleId", "r2"}, {"pattern", ""}})}}},
      {"update_rule", "rule", {{"rule", sample_with("Rule", {{"productivityScore", 5}})}}},
      {"add_category", "category", {{"category", sample_with("Category", {{"categoryId", "c2"}, {"scoreDefault", 5}})}}},
      {"add_category", "category", {{"category", sample_with("Category", {{"categoryId", "c2"}, {"scoreDefault", -1e308}})}}},
      {"add_category", "category", {{"category", sample_with("Category", {{"categoryId", "c2"}, {"color", "x"}})}}},
      {"add_category", "category", {{"category", sample_with("Category", {{"categoryId", "c2"}, {"color", "#12345"}})}}},
      {"add_category", "category", {{"category", sample_with("Category", {{"categoryId", "c2"}, {"color", "#12345G"}})}}},
      {"add_category", "category", {{"category", sample_with("Category", {{"categoryId", "c2"}, {"color", "#"}})}}},
      {"add_category", "category", {{"category", sample_with("Category", {{"categoryId", "c2"}, {"color", "fff"}})}}},
      {"add_category", "category", {{"category", sample_with("Category", {{"categoryId", "c2"}, {"color", "#fffffffff"}})}}},
      {"add_category", "category", {{"category", sample_with("Category", {{"categoryId", "c2"}, {"color", "rgb(1, 2, 3)"}})}}},
      {"add_category", "category", {{"category", sample_with("Category", {{"categoryId", "c2"}, {"name", ""}})}}},
      {"add_category", "category", {{"category", sample_with("Category", {{"categoryId", "c2"}, {"name", " \t"}})}}},
      {"update_category", "category", {{"category", sample_with("Category", {{"color", "red"}})}}},
      {"add_focus_rule", "matchType", {{"pattern", "game"}, {"matchType", "title"}, {"isWhitelist", false}}},
      {"add_focus_rule", "pattern", {{"pattern", ""}, {"matchType", "process"}, {"isWhitelist", false}}},
      {"get_weekly_report", "weekStart", {{"weekStart", "9999-12-31"}}},
      {"get_weekly_report", "weekStart", {{"weekStart", "9999-12-26"}}},
      {"get_events_since", "limit", {{"since", nullptr}}},
  };
  // Each case is labelled by the first 200 characters of its arguments in compact JSON.
  for (const auto& c : cases) expect_refused(c.command, c.key, c.args, to_compact(c.args).substr(0, 200));
}

// The edges of each span are taken, so no value the front end sends falls
// outside: its limits, its score slider's ends, its goal targets.
TEST_F(ArgumentRefusals, TheEdgesOfEachSpanAreTaken) {
  struct Case {
    const char* command;
    Json args;
  };
  // 2004-05-08 to 2024-05-07 is 7305 days counted inclusively: 20 × 365 plus five leap days (2008
  // to 2024). That is exactly the longest span answered. A start after the end, 9999-12-31 to
  // 0000-01-01, is answered too.
  const std::vector<Case> cases = {
      {"get_top_apps", {{"date", "2024-05-07"}, {"limit", 0}}},
      {"get_top_apps", {{"date", "2024-05-07"}, {"limit", std::numeric_limits<std::uint64_t>::max()}}},
      {"get_top_apps_range", {{"startDate", "2004-05-08"}, {"endDate", "2024-05-07"}, {"limit", 1}}},
      {"get_heatmap_data", {{"startDate", "2004-05-08"}, {"endDate", "2024-05-07"}}},
      {"get_heatmap_data", {{"startDate", "9999-12-31"}, {"endDate", "0000-01-01"}}},
      {"get_recent_point_logs", {{"limit", 0}}},
      {"get_recent_point_logs", {{"limit", std::numeric_limits<std::uint64_t>::max()}}},
      {"get_focus_history", {{"limit", 0}}},
      {"get_focus_history", {{"limit", std::numeric_limits<std::uint64_t>::max()}}},
      {"get_events_since", {{"since", nullptr}, {"limit", 100000}}},
      {"get_weekly_report", {{"weekStart", "9999-12-25"}}},
      {"update_settings", {{"settings", sample_with("Settings", {{"idleThresholdSeconds", 10}, {"sampleIntervalMs", 500}})}}},
      {"update_settings",
       {{"settings", sample_with("Settings", {{"idleThresholdSeconds", 86400}, {"sampleIntervalMs", 60000}})}}},
      {"create_goal", {{"goal", sample_with("Goal", {{"goalId", "g-min"}, {"targetValue", 0}, {"name", ""}})}}},
      {"create_goal", {{"goal", sample_with("Goal", {{"goalId", "g-max"}, {"targetValue", 86400}})}}},
      {"create_goal", {{"goal", sample_with("Goal", {{"goalId", "g-eff"}, {"goalType", "efficiency"}, {"targetValue", 100}})}}},
      {"create_goal", {{"goal", sample_with("Goal", {{"goalId", "g-eff0"}, {"goalType", "efficiency"}, {"targetValue", 0}})}}},
      {"update_goal_progress", {{"progress", sample_with("GoalProgress", {{"targetValue", 0}})}}},
      {"add_rule", {{"rule", sample_with("Rule", {{"ruleId", "r-block"}, {"productivityScore", -1.0}})}}},
      {"add_rule", {{"rule", sample_with("Rule", {{"ruleId", "r-top"}, {"productivityScore", 1.0}, {"categoryId", ""}})}}},
      {"add_category", {{"category", sample_with("Category", {{"categoryId", "c-low"}, {"color", "#abcdef"}, {"scoreDefault", -1}})}}},
      {"add_category", {{"category", sample_with("Category", {{"categoryId", "c-rgba"}, {"color", "#abcd"}})}}},
      {"add_category", {{"category", sample_with("Category", {{"categoryId", "c-alpha"}, {"color", "#AbCdEf80"}, {"scoreDefault", 1}})}}},
      {"save_check_in", {{"checkIn", sample_with("CheckIn", {{"date", "9999-12-31"}, {"efficiency", 100}, {"totalPoints", 1075},
                                                       {"basePoints", 50}, {"bonusMultiplier", 1.5}})}}},
      {"save_check_in", {{"checkIn", sample_with("CheckIn", {{"date", "1970-01-01"}, {"activeSec", 0}, {"tier", nullptr},
                                                       {"basePoints", nullptr}, {"bonusMultiplier", nullptr},
                                                       {"totalPoints", nullptr}})}}},
      {"save_streak", {{"streak", sample_with("Streak", {{"streakId", "s2"}, {"endDate", nullptr}, {"length", 0},
                                                   {"rewardsClaimed", Json::array({7, 14, 30, 60, 100})}})}}},
      {"update_achievement_progress", {{"achievementId", "ach_first_day"}, {"progress", std::numeric_limits<std::int32_t>::min()}}},
      {"update_achievement_progress", {{"achievementId", "ach_first_day"}, {"progress", 120}}},
      {"add_focus_rule", {{"pattern", std::string(256, 'p')}, {"matchType", "domain"}, {"isWhitelist", true}}},
      {"end_focus_session", {{"status", std::string(256, 's')}}},
      {"set_kv_setting", {{"key", std::string(256, 'k')}, {"value", std::string(65536, 'v')}}},
      {"mark_milestones_seen", {{"ids", std::vector<std::string>(kIdListItems, "m")}}},
  };
  // The cases share one database and run in order. The goal, rule and category cases each use
  // their own id.
  for (const auto& c : cases) {
    auto r = call(c.command, c.args);
    EXPECT_TRUE(r.ok()) << c.command << " " << to_compact(c.args).substr(0, 300) << ": " << (r.ok() ? "" : r.error());
  }
}

// Inputs whose answer is a stated one, not a refusal: a limit of 0, a status
// other than "completed", a target of 0, a long list of ids, a short colour,
// an achievement id outside the catalogue. Each step runs through the
// dispatcher; its answer and then the rows it leaves are compared.
TEST_F(ArgumentRefusals, StatedAnswersStandWhereNothingHarmfulFollows) {
  {
    // The guard lives only in this block, so the connection is free again before any command below
    // needs it.
    auto g = state_->db->lock();
    ASSERT_TRUE(g->exec("INSERT INTO apps (app_id, process_name, display_name) VALUES ('code', 'code', 'Code');"
                        "INSERT INTO activity_events (id, ts_start, ts_end, app_id, idle) VALUES "
                        "('e1', '2024-05-07T10:00:00+00:00', '2024-05-07T11:00:00+00:00', 'code', 0);"
                        "INSERT INTO focus_sessions (id, started_at, target_sec, status, ended_at) VALUES "
                        "('old', '2024-05-06T08:00:00+00:00', 1500, 'completed', '2024-05-06T08:25:00+00:00');"
                        "INSERT INTO point_logs (log_id, source, points, description, created_at) VALUES "
                        "('p1', 'share', 5, 'd', '2024-05-06T08:00:00+00:00')")
                    .ok());
    // More unseen milestones than one statement binds in older SQLite builds.
    ASSERT_TRUE(g->exec("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
                        "INSERT INTO milestone_events (id, milestone_type, triggered_at, seen, cooldown_until) "
                        "SELECT 'm' || i, 'focus_25min', '2024-05-01T08:00:00+00:00', 0, '2024-05-01T08:30:00+00:00' "
                        "FROM n")
                    .ok());
  }
  // m0 to m1000: 1001 ids, matching the 1001 rows from the recursive insert, where i runs from 0
  // to 1000.
  Json ids = Json::array();
  for (int i = 0; i < 1001; ++i) ids.push_back("m" + std::to_string(i));
  const Json zero_limit = sample_with("Goal", {{"goalId", "g-none"}, {"goalType", "category_limit"},
                                               {"categoryId", "cat_media"}, {"isLimit", true}, {"targetValue", 0}});
  const Json short_colour = sample_with("Category", {{"categoryId", "c-short"}, {"color", "#fff"}});
  const std::string active = "SELECT COUNT(*) FROM focus_sessions WHERE status = 'active'";
  // With the fixed clock, each session ended in this test has this timestamp. The seeded 'old'
  // session stays out of the count.
  const std::string ended = "SELECT status FROM focus_sessions WHERE ended_at = '2024-05-07T12:00:00+00:00'";
  const std::string unknown_rows = "SELECT COUNT(*) FROM user_achievements WHERE achievement_id = 'no_such'";
  struct Step {
    const char* command;
    Json args;
    const char* answer;  // the answer's head; nullptr: any answer that is not an error
    std::string query;   // then this query's rows ("" for none)
    const char* rows;
  };
  // Each end adds one row to `ended`, so it grows from "0;cancelled" to three cancelled rows, then
  // a completed one. For the achievement id no_such: marking with no row finds 0 rows, setting
  // progress makes 1, and unlocking then shows progress 100 with notified 1.
  const Step steps[] = {
      {"get_top_apps", {{"date", "2024-05-07"}, {"limit", 1}}, R"([{"appId":"code")", "", ""},
      {"get_top_apps", {{"date", "2024-05-07"}, {"limit", 0}}, "[]", "", ""},
      {"get_top_apps_range", {{"startDate", "2024-05-01"}, {"endDate", "2024-05-07"}, {"limit", 0}}, "[]", "", ""},
      {"get_focus_history", {{"limit", 0}}, "[]", "", ""},
      {"get_recent_point_logs", {{"limit", 0}}, "[]", "", ""},
      // Every status but "completed" ends the session as cancelled.
      {"start_focus_session", {{"targetSec", 1500}}, nullptr, active, "1"},
      {"end_focus_session", {{"status", "done"}}, "null", active + " UNION ALL " + ended, "0;cancelled"},
      {"start_focus_session", {{"targetSec", 1500}}, nullptr, active, "1"},
      {"end_focus_session", {{"status", "Completed"}}, "null", ended, "cancelled;cancelled"},
      {"start_focus_session", {{"targetSec", 1500}}, nullptr, active, "1"},
      {"end_focus_session", {{"status", ""}}, "null", ended, "cancelled;cancelled;cancelled"},
      {"start_focus_session", {{"targetSec", 1500}}, nullptr, active, "1"},
      {"end_focus_session", {{"status", "completed"}}, "null", ended + " ORDER BY status", "cancelled;cancelled;cancelled;completed"},
      // A limit of 0 h: stored, and met while the day holds none of the category.
      {"create_goal", {{"goal", zero_limit}}, "null", "SELECT target_value FROM goals WHERE goal_id = 'g-none'", "0"},
      {"get_goals_with_progress", {{"date", "2024-05-07"}}, nullptr,
       "SELECT current_value || ' ' || target_value || ' ' || completed FROM goal_progress WHERE goal_id = 'g-none'",
       "0 0 1"},
      {"mark_milestones_seen", {{"ids", ids}}, "null", "SELECT COUNT(*) FROM milestone_events WHERE seen = 0", "0"},
      {"get_pending_milestones", Json::object(), "[]", "", ""},
      {"add_category", {{"category", short_colour}}, "null",
       "SELECT color FROM categories WHERE category_id = 'c-short'", "#fff"},
      {"update_category", {{"category", sample_with("Category", {{"categoryId", "c-short"}, {"color", "#FFFFFF80"}})}},
       "null", "SELECT color FROM categories WHERE category_id = 'c-short'", "#FFFFFF80"},
      // Ids outside the catalogue: written like any other, listed nowhere.
      {"mark_achievement_notified", {{"achievementId", "no_such"}}, "null", unknown_rows, "0"},
      {"update_achievement_progress", {{"achievementId", "no_such"}, {"progress", 40}}, "null", unknown_rows, "1"},
      {"unlock_achievement", {{"achievementId", "no_such"}}, "null", unknown_rows, "1"},
      {"mark_achievement_notified", {{"achievementId", "no_such"}}, "null",
       "SELECT progress || ' ' || notified FROM user_achievements WHERE achievement_id = 'no_such'", "100 1"},
      {"get_unnotified_achievements", Json::object(), "[]", "", ""},
      // A progress below 0 on a new row is stored as it is and does not unlock.
      {"update_achievement_progress", {{"achievementId", "ach_first_day"}, {"progress", -5}}, "null",
       "SELECT progress FROM user_achievements WHERE achievement_id = 'ach_first_day'", "-5"},
  };
  for (const Step& s : steps) {
    const std::string where = std::string(s.command) + " " + to_compact(s.args).substr(0, 120);
    // This runs through the dispatcher itself, which gives a success flag and the answer as JSON
    // text.
    auto a = testing_support::call_json(*dispatcher_, s.command, s.args);
    EXPECT_TRUE(a.ok) << where << ": " << a.json.substr(0, 300);
    if (s.answer) {
      // Only the answer's head is compared, as long as the expected text, so
      // "[{\"appId\":\"code\"" matches the whole list it opens.
      EXPECT_EQ(a.json.substr(0, std::string_view(s.answer).size()), s.answer) << where << ": " << a.json.substr(0, 300);
    }
    if (!s.query.empty()) {
      EXPECT_EQ(rows(s.query), s.rows) << where;
    }
  }
  // After the steps, the listing shows catalogue entries only.
  auto listed = call("get_achievements_with_status", Json::object());
  ASSERT_TRUE(listed.ok()) << listed.error();
  std::string seen;
  for (const Json& entry : *listed) {
    EXPECT_NE(entry["achievementId"], "no_such");
    // `seen` stays empty if ach_first_day is absent, and the last check then fails.
    if (entry["achievementId"] == "ach_first_day") seen = to_compact(entry["progress"]) + " " + to_compact(entry["unlocked"]);
  }
  // The progress of -5 set by the last step is listed as it is, still locked.
  EXPECT_EQ(seen, "-5 false");
}

// A page may log any amount of text: the line is written, cut to its head.
TEST_F(ArgumentRefusals, AFrontEndLogLineIsCutNotRefused) {
  // Collects the log lines written at Info level during this test.
  log::Capture capture(log::Level::Info);
  // A message of one multi-byte character followed by 1 MiB of "x", plus a 1 MiB stack in the
  // meta.
  auto r = call("log_frontend", {{"scope", "ui"}, {"message", "首" + kMiB}, {"meta", {{"stack", kMiB}}}});
  ASSERT_TRUE(r.ok()) << r.error();
  auto lines = capture.lines();
  // Exactly one line is written for the call.
  ASSERT_EQ(lines.size(), 1u);
  const std::string head = "INFO [dayweaver_lib::commands] [ui] 首xxx";
  EXPECT_EQ(lines[0].rfind(head, 0), 0u) << lines[0].substr(0, 100);
  EXPECT_LT(lines[0].size(), 20000u);
  // The cut line ends in "x…", so the text is shortened rather than refused.
  EXPECT_EQ(lines[0].substr(lines[0].size() - 4), "x…");
}

// A goal whose target is less than nothing would read as met at no progress
// (a target) or never met (a limit).
TEST_F(ArgumentRefusals, AGoalBelowNothingIsNeverStored) {
  // For each target, updating the stored g1 and creating g-nothing must both be refused.
  for (int target : {-1, -86400}) {
    Json goal = samples().find("Goal")->second;
    goal["targetValue"] = target;
    expect_refused("update_goal", "goal", {{"goal", goal}}, "target " + std::to_string(target));
    goal["goalId"] = "g-nothing";
    expect_refused("create_goal", "goal", {{"goal", goal}}, "target " + std::to_string(target));
  }
  // 2024-05-08 is a day after the stored progress row, so the goal shows as not completed there.
  auto goals = call("get_goals_with_progress", {{"date", "2024-05-08"}});
  ASSERT_TRUE(goals.ok()) << goals.error();
  ASSERT_EQ(goals->size(), 1u);
  // g1 is still the only goal, with its setup target of 7200 left untouched by the refused update.
  EXPECT_EQ((*goals)[0]["targetValue"], 7200);
  EXPECT_EQ((*goals)[0]["progress"]["completed"], false);
}

// The events feed answers one part at a time: without a limit it refuses
// instead of building the whole history in memory.
TEST_F(ArgumentRefusals, TheEventsFeedAnswersOnlyInParts) {
  {
    auto g = state_->db->lock();
    ASSERT_TRUE(g->exec("INSERT INTO apps (app_id, process_name, display_name) VALUES ('code', 'code', 'code');"
                        "INSERT INTO activity_events (id, ts_start, ts_end, app_id, idle) VALUES "
                        "('e1', '2024-05-07T08:00:00+00:00', '2024-05-07T08:01:00+00:00', 'code', 0),"
                        "('e2', '2024-05-07T08:01:00+00:00', '2024-05-07T08:02:00+00:00', 'code', 0),"
                        "('e3', '2024-05-07T08:02:00+00:00', '2024-05-07T08:03:00+00:00', 'code', 0)")
                    .ok());
  }
  // No limit in an empty object, with a null since, or with a timestamp: all three give the same
  // missing-key refusal.
  for (const char* args : {"{}", R"({"since":null})", R"({"since":"2024-05-07T00:00:00Z"})"}) {
    auto r = call("get_events_since", *parse_json(args));
    ASSERT_FALSE(r.ok()) << args;
    EXPECT_EQ(r.error(), "invalid args `limit` for command `get_events_since`: command get_events_since missing "
                         "required key limit");
  }
  // With a limit of 2, two of the three inserted events come back.
  auto part = call("get_events_since", {{"since", nullptr}, {"limit", 2}});
  ASSERT_TRUE(part.ok()) << part.error();
  EXPECT_EQ(part->size(), 2u);
}

// A span of centuries is refused before the database is touched: every ranged
// report answers while another holder keeps the (one, in-memory) connection.
TEST(RangeRefusals, ASpanOfCenturiesIsRefusedWithoutWaitingForTheDatabase) {
  // Uses a bare state with an in-memory database and only the report commands registered, with no
  // fixture.
  AppState state;
  auto db = create_database(":memory:");
  ASSERT_TRUE(db.ok()) << db.error();
  state.db = *db;
  state.clock.utc_now = [] { return *parse_rfc3339("2024-05-07T12:00:00Z"); };
  CommandRegistry reg;
  register_report_commands(reg);
  // 0000-01-01 to 9999-12-31 is 10000 years counted inclusively: 25 cycles of 400 years, each
  // 146097 days, give 3652425 days.
  const std::string span = "invalid value: a span of 3652425 days, expected a span of at most 7305 days (20 years)";
  const Json whole = {{"startDate", "0000-01-01"}, {"endDate", "9999-12-31"}};
  const std::vector<std::pair<std::string, Json>> calls = {
      {"get_heatmap_data", whole},
      {"get_custom_range_report", whole},
      {"get_top_apps_range", {{"startDate", "0000-01-01"}, {"endDate", "9999-12-31"}, {"limit", 10}}},
      {"get_domain_stats_range", whole},
      {"get_page_stats_range", whole},
      {"export_data", {{"format", "csv"}, {"startDate", "0000-01-01"}, {"endDate", "9999-12-31"}}},
  };
  // Captures by reference; each call runs on its own thread and shares `state` with the held lock.
  auto run = [&reg, &state](std::string name, Json args) {
    CommandContext ctx{state, name};
    return (*reg.find(name))(ctx, args);
  };
  {
    // Declared before the hold, so that a call that does wait for the
    // connection gets it back when the block ends instead of hanging.
    std::vector<std::future<Result<Json>>> answers;
    // While this guard holds the connection, any command that reached the database would block. A
    // ready answer therefore means the span was refused first.
    auto held = state.db->lock();
    for (const auto& [name, args] : calls) answers.push_back(std::async(std::launch::async, run, name, args));
    for (std::size_t i = 0; i < calls.size(); ++i) {
      // A 60-second wait tells a call that hangs on the lock apart from one that answers at once.
      ASSERT_EQ(answers[i].wait_for(std::chrono::seconds(60)), std::future_status::ready)
          << calls[i].first << " waited for the database";
      auto r = answers[i].get();
      ASSERT_FALSE(r.ok()) << calls[i].first;
      // The refusal names `endDate`, the argument whose value closes the span.
      EXPECT_EQ(r.error(), "invalid args `endDate` for command `" + calls[i].first + "`: " + span);
    }
  }
  // One day more than twenty years is refused too; twenty years are answered
  // (the edges test), so the bound is exactly where it says.
  auto r = run("get_heatmap_data", {{"startDate", "2004-05-07"}, {"endDate", "2024-05-07"}});
  ASSERT_FALSE(r.ok());
  // Only the day count is checked, found anywhere within the message.
  EXPECT_NE(r.error().find("a span of 7306 days"), std::string::npos) << r.error();
}

}  // namespace
}  // namespace dw
