/*
 * Runs the report commands through the command registry, and a few report functions directly,
 * against a fresh test database per fixture. Each test sets a process time zone with ZoneGuard,
 * inserts app rows and events, written either as local wall times through at() or as literal
 * stored texts, then compares compact JSON or selected fields with exact figures. The per-zone
 * loops rebuild the fixture by calling TearDown and SetUp, and the zone must be set before at()
 * runs because at() reads it through mktime. The wall clock is pinned at kNow, so today, the trend
 * window and unreadable ends give the same results on every run.
 */
#include "database/reports.h"

#include <cmath>

#include "commands/command.h"
#include "database/export.h"
#include "database/report_digest.h"
#include "database/report_test_util.h"

namespace dw {
namespace {

using testing::ZoneGuard;

// Renders one hourly slot as "hour:active/idle " with minutes rounded by lround, half away from
// zero, so 59.5 active minutes in hour 9 print as "9:60/0 ".
std::string fmt_hour(const Json& h) {
  return std::to_string(h["hour"].get<int>()) + ":" + std::to_string(std::lround(h["activeMinutes"].get<double>())) +
         "/" + std::to_string(std::lround(h["idleMinutes"].get<double>())) + " ";
}

// 2026-03-10T12:00:00Z
constexpr std::int64_t kNow = 1773144000;

class Reports : public testing::ReportDb {
 protected:
  // Binds the command state to the database that ReportDb::SetUp opened and pins the wall clock at
  // kNow. The monotonic clock returns a default MonoTime.
  void SetUp() override {
    ReportDb::SetUp();
    register_report_commands(reg_);
    state_.db = db_;
    state_.clock = Clock{[] { return SysTime(std::chrono::seconds(kNow)); }, [] { return MonoTime(); }};
  }

  // Runs a registered command the way the command layer does, with a context naming it. An unknown
  // name returns an error instead of dereferencing a null function, so a misspelt command fails
  // through ok() or error().
  Result<Json> call(std::string_view name, const Json& args) {
    CommandContext ctx{state_, name};
    const CommandFn* fn = reg_.find(name);
    if (!fn) return err("no body");
    return (*fn)(ctx, args);
  }
  // Returns the compact JSON of a successful result. On failure it records the error and returns
  // an empty string, so the EXPECT_EQ around it fails too.
  std::string ok(std::string_view name, const Json& args) {
    auto r = call(name, args);
    EXPECT_TRUE(r.ok()) << name << ": " << (r.ok() ? "" : r.error());
    return r.ok() ? to_compact(*r) : "";
  }
  // Returns the error message of a failing command. A command that succeeds records a failure and
  // yields an empty string.
  std::string error(std::string_view name, const Json& args) {
    auto r = call(name, args);
    EXPECT_FALSE(r.ok()) << name;
    return r.ok() ? "" : r.error();
  }

  // The stored text of a local wall time "YYYY-MM-DD HH:MM" in the current zone.
  static std::string at(const char* local) {
    struct tm tm {};
    sscanf(local, "%d-%d-%d %d:%d", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour, &tm.tm_min);
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    // A value of -1 lets mktime decide whether daylight saving applies at that wall time in the
    // zone ZoneGuard set. Calling at() before the guard would therefore read the previous zone.
    tm.tm_isdst = -1;
    return report_time::format_stored(mktime(&tm));
  }

  // A day of the usual applications: code and the terminal (development), a
  // browser, an application pinned to design, and one without an app row.
  void usual_apps() {
    app("code", "Code.exe", "Visual Studio Code");
    app("term", "WindowsTerminal.exe", "Terminal");
    app("chrome", "chrome.exe", "Google Chrome");
    app("misc", "misc.exe", "Misc");
    // The pin in user_app_categories puts misc in cat_design, which the summaries count as focus.
    // The expected breakdowns show code and term in cat_dev and the browser in cat_browse.
    exec("INSERT INTO user_app_categories (app_id, category_id, created_at, updated_at) VALUES "
         "('misc', 'cat_design', 'x', 'x')");
  }

  CommandRegistry reg_;
  AppState state_;
};

// A date without leading zeros is accepted and echoed in normalised form. With no events, all 24
// hourly slots are still present with 0.0 minutes, and the score is 0.0.
TEST_F(Reports, EmptyDayIsExact) {
  ZoneGuard zone("Asia/Shanghai");
  std::string hours;
  for (int h = 0; h < 24; ++h)
    hours += (h ? "," : "") + std::string("{\"hour\":") + std::to_string(h) + ",\"activeMinutes\":0.0,\"idleMinutes\":0.0}";
  EXPECT_EQ(ok("get_daily_summary", {{"date", "2026-3-1"}}),
            "{\"date\":\"2026-03-01\",\"totalActiveSec\":0,\"totalIdleSec\":0,\"focusSec\":0,\"productivityScore\":0.0,"
            "\"topApps\":[],\"categoryBreakdown\":[],\"hourlyBreakdown\":[" + hours + "]}");
}

TEST_F(Reports, DailySummaryInEveryZone) {
  for (const char* tz : {"UTC", "Asia/Shanghai", "Europe/Berlin", "America/Havana"}) {
    SCOPED_TRACE(tz);
    // TearDown then SetUp gives each zone a fresh database and command state. The guard comes
    // after them, so at() below reads this zone.
    TearDown();
    SetUp();
    ZoneGuard zone(tz);
    usual_apps();
    event(at("2026-03-01 09:00"), at("2026-03-01 10:00"), "code");
    event(at("2026-03-01 10:00"), at("2026-03-01 10:30"), "term");
    event(at("2026-03-01 11:00"), at("2026-03-01 11:20"), "chrome");
    event(at("2026-03-01 12:00"), at("2026-03-01 12:10"), "misc");
    event(at("2026-03-01 13:00"), at("2026-03-01 13:15"), "code", 1);
    event(at("2026-03-01 23:30"), at("2026-03-02 00:30"), "chrome");
    event(at("2026-03-01 16:00"), at("2026-03-01 15:00"), "chrome");  // ends before it starts: 0 s
    event(at("2026-02-28 22:00"), at("2026-02-28 23:00"), "code");    // the day before
    // Turning off SQLite's foreign-key check lets the next event name an application id that has
    // no row in apps.
    exec("PRAGMA foreign_keys = OFF");
    event(at("2026-03-01 14:00"), at("2026-03-01 14:05"), "ghost");

    auto r = call("get_daily_summary", {{"date", "2026-03-01"}});
    ASSERT_TRUE(r.ok()) << r.error();
    const Json& s = *r;
    // Active time sums every non-idle event started on the date: 3600 + 1800 + 1200 + 600 + 3600
    // (the event across midnight, counted whole on its start date) + 0 (the event that ends before
    // it starts) + 300 (the row-less application) = 11100. The 900 s idle event counts only as
    // idle.
    EXPECT_EQ(s["totalActiveSec"], 11100);
    EXPECT_EQ(s["totalIdleSec"], 900);
    EXPECT_EQ(s["focusSec"], 6000);  // code + terminal once each + the pin to design
    EXPECT_DOUBLE_EQ(s["productivityScore"].get<double>(), 6000.0 / 11100.0);
    // Top-application shares are of the 10800 s that applications with rows hold, not of 11100:
    // 4800 / 10800 gives 44.44 for the browser. The row-less application is left out.
    EXPECT_EQ(to_compact(s["topApps"]),
              "[{\"appId\":\"chrome\",\"processName\":\"chrome.exe\",\"displayName\":\"Google Chrome\",\"iconPath\":null,"
              "\"totalSeconds\":4800,\"percentage\":44.44444444444444},"
              "{\"appId\":\"code\",\"processName\":\"Code.exe\",\"displayName\":\"Visual Studio Code\",\"iconPath\":null,"
              "\"totalSeconds\":3600,\"percentage\":33.33333333333333},"
              "{\"appId\":\"term\",\"processName\":\"WindowsTerminal.exe\",\"displayName\":\"Terminal\",\"iconPath\":null,"
              "\"totalSeconds\":1800,\"percentage\":16.666666666666664},"
              "{\"appId\":\"misc\",\"processName\":\"misc.exe\",\"displayName\":\"Misc\",\"iconPath\":null,"
              "\"totalSeconds\":600,\"percentage\":5.555555555555555}]");
    double total = 0;
    std::string cats;
    for (const auto& c : s["categoryBreakdown"]) {
      cats += c["categoryId"].get<std::string>() + "=" + std::to_string(c["totalSeconds"].get<int>()) + " ";
      total += c["percentage"].get<double>();
    }
    // The event of the application without a row has no category.
    EXPECT_EQ(cats, "cat_dev=5400 cat_browse=4800 cat_design=600 ");
    // Category shares, by contrast, are of the day's whole active time, so they sum to 10800 /
    // 11100 of 100 rather than to 100.
    EXPECT_NEAR(total, 10800.0 / 11100.0 * 100.0, 1e-9);
    std::string hours;
    for (const auto& h : s["hourlyBreakdown"])
      if (h["activeMinutes"].get<double>() > 0 || h["idleMinutes"].get<double>() > 0)
        hours += fmt_hour(h);
    // Hour slots are filled by wall clock. The 23:30 event puts 30 min in hour 23, the idle event
    // shows as 13:0/15, and the event that ends before it starts fills no hour.
    EXPECT_EQ(hours, "9:60/0 10:30/0 11:20/0 12:10/0 13:0/15 14:5/0 23:30/0 ");
    // The event across midnight shows its second half in the next day's first hour only.
    auto next = call("get_daily_summary", {{"date", "2026-03-02"}});
    ASSERT_TRUE(next.ok());
    // The total is 0 because totals go by start date, even though hour 0 holds the carried-over
    // half.
    EXPECT_EQ((*next)["totalActiveSec"], 0);
    EXPECT_EQ((*next)["hourlyBreakdown"][0]["activeMinutes"], 30.0);
    // get_day_totals needs a connection the caller holds. The lambda keeps the lock guard alive
    // for exactly that call and releases it before the asserts.
    auto totals = [&] {
      auto g = db_->lock();
      return get_day_totals(g.conn(), "2026-03-01");
    }();
    ASSERT_TRUE(totals.ok());
    EXPECT_EQ(totals->active_sec, 11100);
    EXPECT_EQ(totals->focus_sec, 6000);
  }
}

// Starts written in any form SQLite reads are counted on the local date
// SQLite's 'localtime' gives them, as the plain statement would.
TEST_F(Reports, DayTotalsAgreeWithSqliteOnEveryTextForm) {
  for (const char* tz : {"UTC", "Asia/Shanghai", "Europe/Berlin", "America/Havana"}) {
    SCOPED_TRACE(tz);
    TearDown();
    SetUp();
    ZoneGuard zone(tz);
    app("code", "Code.exe", "Code");
    // The starts mix zone offsets, a lower-case z and t, fractions just below a second boundary, a
    // date alone, a time without seconds, a 14:30 offset and hour 24. Each must land on the date
    // that SQLite's own localtime conversion gives it.
    const char* starts[] = {"2026-03-01T00:30:00+08:00", "2026-02-28 17:00:00",        "2026-03-01T15:59:59.9996Z",
                            "2026-02-28T15:59:59.9996+00:00", "2026-02-28T23:59:59.123456789+00:00",
                            "2026-03-01T05:00:00z",       "2026-03-01T04:59:00-14:00", "2026-02-28T10:00+00:00",
                            "2026-03-01T12:00:00.5+00:00", "2026-03-01",                "2026-03-02T02:00:00+14:30",
                            "2026-03-01t10:00:00Z",       "2026-03-01T24:00:00Z"};
    // One shared end after every start gives each event a positive length, so the two sums differ
    // whenever a start lands on another date.
    for (const char* start : starts) event(start, "2026-03-05T00:00:00+00:00", "code");
    for (const char* date : {"2026-02-28", "2026-03-01", "2026-03-02"}) {
      auto g = db_->lock();
      auto ours = get_day_totals(g.conn(), date);
      ASSERT_TRUE(ours.ok());
      // The reference statement applies SQLite's date conversion to every row's start, with no
      // range prefilter.
      auto s = g->prepare(
          "SELECT COALESCE(SUM(MAX(0, strftime('%s', ts_end) - strftime('%s', ts_start))), 0) FROM activity_events "
          "WHERE idle = 0 AND date(datetime(ts_start, 'localtime')) = ?1");
      ASSERT_TRUE(s.ok());
      s->bind(1, date);
      ASSERT_TRUE(*s->step());
      EXPECT_EQ(ours->active_sec, s->col_int(0)) << date;
      // With code as the only application, all active time is focus here, so the two totals must
      // match.
      EXPECT_EQ(ours->focus_sec, ours->active_sec) << date;
    }
  }
}

TEST_F(Reports, SkippedAndRepeatedMidnights) {
  ZoneGuard zone("America/Havana");
  app("code", "Code.exe", "Code");
  // 2023-03-12: 00:00 jumps to 01:00. The day starts at 05:00Z; no hour slots.
  event("2023-03-12T05:30:00+00:00", "2023-03-12T06:00:00+00:00", "code");
  event("2023-03-12T04:30:00+00:00", "2023-03-12T04:40:00+00:00", "code");  // 23:30 on the 11th
  auto skipped = call("get_daily_summary", {{"date", "2023-03-12"}});
  ASSERT_TRUE(skipped.ok());
  // Only the 05:30Z event counts, 30 minutes. The day opens at 01:00 local, so no hour slot exists
  // to hold it.
  EXPECT_EQ((*skipped)["totalActiveSec"], 1800);
  EXPECT_EQ((*skipped)["hourlyBreakdown"], Json::array());
  // 2023-11-05: 01:00 falls back to 00:00, so hour 0 runs two hours, from the earlier midnight.
  event("2023-11-05T04:30:00+00:00", "2023-11-05T05:30:00+00:00", "code");
  auto repeated = call("get_daily_summary", {{"date", "2023-11-05"}});
  ASSERT_TRUE(repeated.ok());
  EXPECT_EQ((*repeated)["totalActiveSec"], 3600);
  // The day starts at 04:00Z, and slot 0 covers 04:00Z to 06:00Z. The whole 04:30Z to 05:30Z
  // event, 60 minutes, lands in slot 0, and slot 1 stays empty.
  EXPECT_EQ((*repeated)["hourlyBreakdown"][0]["activeMinutes"], 60.0);
  EXPECT_EQ((*repeated)["hourlyBreakdown"][1]["activeMinutes"], 0.0);
}

// Events of an application without a row keep their place in the plain
// totals, but no per-application figure counts them: the top applications,
// the categories and the export all count the same seconds.
TEST_F(Reports, EventsOfUnknownApplicationsCountInNoPerApplicationFigure) {
  ZoneGuard zone("UTC");
  app("zxv", "zxv.bin", "Zxv");  // matches no rule: the fallback category
  event("2026-03-02T09:00:00Z", "2026-03-02T09:10:00Z", "zxv");
  exec("PRAGMA foreign_keys = OFF");
  event("2026-03-02T10:00:00Z", "2026-03-02T10:10:00Z", "ghost");
  const report_time::Day day = report_time::day_from_ymd(2026, 3, 2);
  for (bool digests : {true, false}) {
    SCOPED_TRACE(digests ? "digests" : "rows");
    // Each report is computed with the digest path on and then off, and both must give the same
    // figures.
    report_digest::set_enabled(digests);
    const std::pair<const char*, Json> reports[] = {
        {"get_daily_summary", Json{{"date", "2026-03-02"}}},
        {"get_weekly_report", Json{{"weekStart", "2026-03-02"}}},
        {"get_monthly_report", Json{{"year", 2026}, {"month", 3}}},
    };
    for (const auto& [name, args] : reports) {
      SCOPED_TRACE(name);
      auto r = call(name, args);
      ASSERT_TRUE(r.ok()) << r.error();
      // 600 + 600: the row-less event still counts in the plain total.
      EXPECT_EQ((*r)["totalActiveSec"], 1200);
      std::string seen;
      for (const auto& a : (*r)["topApps"]) seen += "app " + a["appId"].get<std::string>() + "=" + to_compact(a["totalSeconds"]) + " ";
      for (const auto& c : (*r)["categoryBreakdown"])
        seen += "category " + c["categoryId"].get<std::string>() + "=" + to_compact(c["totalSeconds"]) + " ";
      // Only zxv appears per application, and the fallback category holds its 600 s.
      EXPECT_EQ(seen, "app zxv=600 category cat_other=600 ");
    }
    // The export over the same day has one row of 600 s, dropping the row-less event as the
    // reports do.
    auto rows = get_export_rows(*db_, day, day);
    ASSERT_TRUE(rows.ok()) << rows.error();
    ASSERT_EQ(rows->size(), 1u);
    EXPECT_EQ((*rows)[0].duration_seconds, 600u);
  }
  // The switch is set through a namespace function, not through the fixture, so the test turns it
  // back on before ending.
  report_digest::set_enabled(true);
}

TEST_F(Reports, TopAppsLimitAndErrors) {
  ZoneGuard zone("UTC");
  for (int i = 0; i < 11; ++i) {
    std::string id = "app" + std::to_string(i);
    app(id, id + ".exe", id);
    // App i runs at hour i % 10 for 1 + i / 10 minutes. app0 to app9 get 60 s each, and app10
    // shares hour 0 for 120 s, which puts it first.
    event("2026-03-01T0" + std::to_string(i % 10) + ":00:00Z", "2026-03-01T0" + std::to_string(i % 10) + ":0" +
          std::to_string(1 + i / 10) + ":00Z", id);
  }
  auto top = call("get_top_apps", {{"date", "2026-03-01"}, {"limit", 10}});
  ASSERT_TRUE(top.ok());
  EXPECT_EQ(top->size(), 10u);
  EXPECT_EQ((*top)[0]["appId"], "app10");
  // The limit is a count of 0 or more: 0 answers none, a large one every application.
  EXPECT_EQ(ok("get_top_apps", {{"date", "2026-03-01"}, {"limit", 0}}), "[]");
  EXPECT_EQ(ok("get_top_apps_range", {{"startDate", "2026-03-01"}, {"endDate", "2026-03-01"}, {"limit", 0}}), "[]");
  top = call("get_top_apps", {{"date", "2026-03-01"}, {"limit", 1000000}});
  ASSERT_TRUE(top.ok());
  EXPECT_EQ(top->size(), 11u);
  // The limit is read as an unsigned size. A negative or fractional value is rejected with the
  // argument and the command named in the message.
  EXPECT_EQ(error("get_top_apps", {{"date", "2026-03-01"}, {"limit", -1}}),
            "invalid args `limit` for command `get_top_apps`: invalid value: integer `-1`, expected usize");
  EXPECT_EQ(error("get_top_apps_range", {{"startDate", "2026-03-01"}, {"endDate", "2026-03-01"}, {"limit", 2.5}}),
            "invalid args `limit` for command `get_top_apps_range`: invalid type: floating point `2.5`, expected usize");
  // A month of 13 fails date parsing before any query runs.
  EXPECT_EQ(error("get_top_apps", {{"date", "2026-13-01"}, {"limit", 1}}), "日期格式错误: input is out of range");
  // A range whose start follows its end is not an error; it returns an empty list.
  EXPECT_EQ(ok("get_top_apps_range", {{"startDate", "2026-03-09"}, {"endDate", "2026-03-01"}, {"limit", 10}}), "[]");
  // Both dates are bad but only the start is reported, so the start is checked first.
  EXPECT_EQ(error("get_top_apps_range", {{"startDate", "2026-02-30"}, {"endDate", "x"}, {"limit", 10}}),
            "start_date 格式错误: input is out of range");
}

TEST_F(Reports, RangeTopAppsFollowLocalDates) {
  ZoneGuard zone("Asia/Shanghai");
  app("code", "Code.exe", "Code");
  event("2026-03-01T23:30:00+00:00", "2026-03-01T23:40:00+00:00", "code");  // 07:30 on 2 March local
  // Ranges select by local date, so 1 March, the event's UTC date, returns nothing.
  EXPECT_EQ(ok("get_top_apps_range", {{"startDate", "2026-03-01"}, {"endDate", "2026-03-01"}, {"limit", 5}}), "[]");
  auto r = call("get_top_apps_range", {{"startDate", "2026-03-02"}, {"endDate", "2026-03-02"}, {"limit", 5}});
  ASSERT_TRUE(r.ok());
  EXPECT_EQ((*r)[0]["totalSeconds"], 600);
}

TEST_F(Reports, TimelineAndHeatmap) {
  ZoneGuard zone("Europe/Berlin");
  app("code", "Code.exe", "Code");
  app("chrome", "chrome.exe", "Chrome");
  event(at("2026-03-01 10:50"), at("2026-03-01 11:20"), "code");
  event(at("2026-03-01 10:55"), at("2026-03-01 11:45"), "chrome", 1);
  event(at("2026-03-01 10:00"), at("2026-03-01 10:10"), "chrome", 0, "example.com", "Example");
  event(at("2026-03-01 12:00"), "unreadable", "code");
  exec("PRAGMA foreign_keys = OFF");
  event(at("2026-03-01 13:00"), at("2026-03-01 13:01"), "ghost");
  event(at("2026-03-02 00:00"), at("2026-03-02 00:01"), "code");

  // The heatmap puts each event's whole length in its start hour. Hour 10 holds code's 1800 s,
  // though that event runs into 11, plus the browser's 600 s, making 2400 active. It also holds
  // the idle event's 3000 s, and 1800 / 2400 = 0.75 as score. The unreadable-end event still opens
  // hour 12 with 0 s, and the row-less 60 s score 0.
  EXPECT_EQ(ok("get_heatmap_data", {{"startDate", "2026-03-01"}, {"endDate", "2026-03-01"}}),
            "[{\"date\":\"2026-03-01\",\"hours\":["
            "{\"hour\":10,\"activeSec\":2400,\"idleSec\":3000,\"productivityScore\":0.75},"
            "{\"hour\":12,\"activeSec\":0,\"idleSec\":0,\"productivityScore\":0.0},"
            "{\"hour\":13,\"activeSec\":60,\"idleSec\":0,\"productivityScore\":0.0}]}]");
  // A reversed range yields an empty list.
  EXPECT_EQ(ok("get_heatmap_data", {{"startDate", "2026-03-03"}, {"endDate", "2026-03-01"}}), "[]");
  // Here too only the start date is reported when both are bad.
  EXPECT_EQ(error("get_heatmap_data", {{"startDate", "2026-02-30"}, {"endDate", "bad"}}),
            "开始日期格式错误: input is out of range");

  // The command answers raw JSON text; read it back as a tree.
  auto raw = call("get_timeline", {{"date", "2026-03-01"}});
  ASSERT_TRUE(raw.ok());
  auto tl = parse_json(to_compact(*raw));
  ASSERT_TRUE(tl.ok());
  // Five events start on 1 March local. The one at 00:00 on the 2nd is left out, and items come in
  // start order, so the 10:00 browser event leads.
  ASSERT_EQ(tl->size(), 5u);
  // Times are shown in UTC: 10:00 in Berlin is 09:00Z.
  EXPECT_EQ(to_compact((*tl)[0]),
            "{\"id\":\"e3\",\"start\":\"2026-03-01T09:00:00Z\",\"end\":\"2026-03-01T09:10:00Z\",\"appInfo\":"
            "{\"appId\":\"chrome\",\"processName\":\"chrome.exe\",\"displayName\":\"Chrome\",\"iconPath\":null},"
            "\"category\":null,\"productivityScore\":0.0,\"isIdle\":false,\"title\":null,"
            "\"domain\":\"example.com\",\"pageTitle\":\"Example\"}");
  EXPECT_EQ((*tl)[1]["productivityScore"], 1.0);  // focus application
  EXPECT_EQ((*tl)[2]["isIdle"], true);
  EXPECT_EQ((*tl)[3]["end"], "2026-03-10T12:00:00Z");  // unreadable end: now
  // Without an app row, the process and display names fall back to the application id.
  EXPECT_EQ(to_compact((*tl)[4]["appInfo"]),
            "{\"appId\":\"ghost\",\"processName\":\"ghost\",\"displayName\":\"ghost\",\"iconPath\":null}");
}

TEST_F(Reports, WeeklyReport) {
  ZoneGuard zone("Europe/Berlin");
  usual_apps();
  // The week of the spring change (29 March).
  event(at("2026-03-23 09:00"), at("2026-03-23 13:00"), "code");
  event(at("2026-03-24 09:00"), at("2026-03-24 11:00"), "chrome");
  event(at("2026-03-29 09:00"), at("2026-03-29 10:00"), "chrome", 1);
  event(at("2026-03-30 00:10"), at("2026-03-30 01:00"), "code");  // next week
  // Only g_1 is both inside the week and completed, so goalsCompleted is 1.
  exec("INSERT INTO goal_progress (id, goal_id, date, target_value, completed) VALUES "
       "('g_1', 'g', '2026-03-24', 1, 1), ('g_2', 'g', '2026-03-25', 1, 0), ('g_3', 'g', '2026-03-30', 1, 1)");
  // In local time a1 is 00:30 on the 23rd and counts. a4 is 23:30 on the 22nd and a3 is 00:30 on
  // the 30th after the change to UTC+2, so both fall outside. a2 is inside, but with progress 50
  // it is not counted.
  exec("INSERT INTO user_achievements (achievement_id, unlocked_at, progress) VALUES "
       "('a1', '2026-03-22T23:30:00+00:00', 100), ('a2', '2026-03-25T10:00:00+00:00', 50),"
       "('a3', '2026-03-29T22:30:00+00:00', 100), ('a4', '2026-03-22T22:30:00+00:00', 120)");
  // Only the valid check-in on the 23rd counts; the invalid one on the 24th does not extend the
  // streak.
  exec("INSERT INTO check_ins (date, is_valid, created_at) VALUES ('2026-03-23', 1, 'x'), ('2026-03-24', 0, 'x')");
  // The totals are 14400 + 7200 active, with 14400 focus from code. The averages divide by the
  // three dates listed in dailyBreakdown, not by seven: 21600 / 3 = 7200. The idle-only 29th is
  // one of those dates, and the 30th's event lies outside the week.
  EXPECT_EQ(ok("get_weekly_report", {{"weekStart", "2026-3-23"}}),
            "{\"weekStart\":\"2026-03-23\",\"weekEnd\":\"2026-03-29\",\"totalActiveSec\":21600,\"totalFocusSec\":14400,"
            "\"avgDailyActiveSec\":7200,\"avgDailyFocusSec\":4800,\"productivityScore\":0.6666666666666666,"
            "\"dailyBreakdown\":["
            "{\"date\":\"2026-03-23\",\"totalActiveSec\":14400,\"totalIdleSec\":0,\"focusSec\":14400,\"productivityScore\":1.0},"
            "{\"date\":\"2026-03-24\",\"totalActiveSec\":7200,\"totalIdleSec\":0,\"focusSec\":0,\"productivityScore\":0.0},"
            "{\"date\":\"2026-03-29\",\"totalActiveSec\":0,\"totalIdleSec\":3600,\"focusSec\":0,\"productivityScore\":0.0}],"
            "\"topApps\":[{\"appId\":\"code\",\"processName\":\"Code.exe\",\"displayName\":\"Visual Studio Code\","
            "\"iconPath\":null,\"totalSeconds\":14400,\"percentage\":66.66666666666666},"
            "{\"appId\":\"chrome\",\"processName\":\"chrome.exe\",\"displayName\":\"Google Chrome\",\"iconPath\":null,"
            "\"totalSeconds\":7200,\"percentage\":33.33333333333333}],"
            "\"categoryBreakdown\":[{\"categoryId\":\"cat_dev\",\"name\":\"开发\",\"color\":\"#22C55E\","
            "\"totalSeconds\":14400,\"percentage\":66.66666666666666},{\"categoryId\":\"cat_browse\",\"name\":\"浏览\","
            "\"color\":\"#4285F4\",\"totalSeconds\":7200,\"percentage\":33.33333333333333}],"
            "\"goalsCompleted\":1,\"achievementsUnlocked\":1,\"streakDays\":1}");
  EXPECT_EQ(error("get_weekly_report", {{"weekStart", "2026-02-30"}}), "日期格式错误: input is out of range");
}

TEST_F(Reports, MonthlyReport) {
  ZoneGuard zone("UTC");
  usual_apps();
  event("2026-03-01T10:00:00Z", "2026-03-01T11:00:00Z", "code");    // Sunday: week 08
  event("2026-03-02T10:00:00Z", "2026-03-02T12:00:00Z", "chrome");  // Monday: week 09
  event("2026-03-03T10:00:00Z", "2026-03-03T10:30:00Z", "code", 1);
  exec("INSERT INTO streaks (streak_id, start_date, length) VALUES ('s1', '2025-01-01', 12), ('s2', '2026-01-01', 4)");
  auto m = call("get_monthly_report", {{"year", 2026}, {"month", 3}});
  ASSERT_TRUE(m.ok()) << m.error();
  EXPECT_EQ((*m)["totalActiveSec"], 10800);
  // The monthly average divides by all 31 days of March, unlike the weekly one.
  EXPECT_EQ((*m)["avgDailyActiveSec"], 10800 / 31);
  // Weeks are counted from the year's first Monday. Sunday 1 March falls in week 8 and Monday 2
  // March opens week 9. The idle-only 3 March adds no active or focus time.
  EXPECT_EQ(to_compact((*m)["weeklyBreakdown"]),
            "[{\"weekNumber\":8,\"totalActiveSec\":3600,\"totalFocusSec\":3600,\"productivityScore\":1.0},"
            "{\"weekNumber\":9,\"totalActiveSec\":7200,\"totalFocusSec\":0,\"productivityScore\":0.0}]");
  EXPECT_EQ(to_compact((*m)["bestDay"]),
            "{\"date\":\"2026-03-02\",\"totalActiveSec\":7200,\"totalIdleSec\":0,\"focusSec\":0,\"productivityScore\":0.0}");
  // The longest streak is the longest row in streaks whatever its date, so the 2025 row of 12
  // wins.
  EXPECT_EQ((*m)["longestStreak"], 12);
  auto feb = call("get_monthly_report", {{"year", 2026}, {"month", 2}});
  ASSERT_TRUE(feb.ok());
  // A month without events has a null best day and an empty weekly list.
  EXPECT_EQ((*feb)["bestDay"], nullptr);
  EXPECT_EQ((*feb)["weeklyBreakdown"], Json::array());
  // Months 0 and 13 fail with the message the header names, prefixed by the command's own text.
  for (int month : {0, 13})
    EXPECT_EQ(error("get_monthly_report", {{"year", 2026}, {"month", month}}),
              "获取月报告失败: Invalid parameter name: 无效的年月");
}

TEST_F(Reports, CustomRangeAndTrendWindows) {
  ZoneGuard zone("Asia/Shanghai");
  usual_apps();
  event(at("2026-03-01 09:00"), at("2026-03-01 10:00"), "code");
  event(at("2026-03-02 09:00"), at("2026-03-02 09:30"), "chrome");
  // Today is 10 March local; the trend starts on the 4th.
  event(at("2026-03-03 09:00"), at("2026-03-03 09:10"), "code");
  event(at("2026-03-04 00:05"), at("2026-03-04 00:15"), "code");
  event(at("2026-03-06 09:00"), at("2026-03-06 09:20"), "code");
  event(at("2026-03-06 10:00"), at("2026-03-06 10:20"), "code", 1);
  event(at("2026-03-10 09:00"), at("2026-03-10 09:30"), "code");
  event(at("2026-03-12 09:00"), at("2026-03-12 09:01"), "code");  // a later date still shows
  auto r = call("get_custom_range_report", {{"startDate", "2026-3-1"}, {"endDate", "2026-03-02"}});
  ASSERT_TRUE(r.ok());
  EXPECT_EQ((*r)["startDate"], "2026-3-1");
  // 5400 is code's 3600 plus the browser's 1800 over 1 and 2 March. Focus is only code's 3600, and
  // startDate is echoed without normalising.
  EXPECT_EQ((*r)["totalActiveSec"], 5400);
  EXPECT_EQ((*r)["totalFocusSec"], 3600);
  EXPECT_EQ((*r)["dailyBreakdown"].size(), 2u);
  // A reversed range returns an all-zero report with empty lists and still echoes both texts.
  EXPECT_EQ(ok("get_custom_range_report", {{"startDate", "2026-03-09"}, {"endDate", "2026-03-01"}}),
            "{\"startDate\":\"2026-03-09\",\"endDate\":\"2026-03-01\",\"totalActiveSec\":0,\"totalFocusSec\":0,"
            "\"productivityScore\":0.0,\"topApps\":[],\"categoryBreakdown\":[],\"dailyBreakdown\":[]}");
  EXPECT_EQ(error("get_custom_range_report", {{"startDate", "2026-03-01"}, {"endDate", "March"}}),
            "结束日期格式错误: input contains invalid characters");
  // kNow is 20:00 on 10 March in Shanghai, and 144 hours earlier is 20:00 on the 4th, so the 3rd
  // is out. The idle 20 minutes of the 6th add nothing. Dates after today stay in, because the
  // window has no upper bound.
  EXPECT_EQ(ok("get_app_weekly_trend", {{"appId", "code"}}),
            "[{\"date\":\"2026-03-04\",\"durationSec\":600},{\"date\":\"2026-03-06\",\"durationSec\":1200},"
            "{\"date\":\"2026-03-10\",\"durationSec\":1800},{\"date\":\"2026-03-12\",\"durationSec\":60}]");
  // An application with no events returns an empty list, not an error.
  EXPECT_EQ(ok("get_app_weekly_trend", {{"appId", "nobody"}}), "[]");
}

TEST_F(Reports, PageAndDomainStatistics) {
  ZoneGuard zone("America/Havana");
  app("chrome", "chrome.exe", "Chrome");
  event(at("2025-01-10 09:00"), at("2025-01-10 09:10"), "chrome", 0, "a.com", "Page");
  event(at("2025-01-10 10:00"), at("2025-01-10 10:05"), "chrome", 0, "a.com", "Page");
  event(at("2025-01-10 11:00"), at("2025-01-10 11:30"), "chrome", 0, "a.com", "   ");
  event(at("2025-01-10 12:00"), at("2025-01-10 13:00"), "chrome", 1, "a.com", "Page");
  event(at("2025-01-10 12:00"), "bad", "chrome", 0, "b.com", "Other");
  event(at("2025-01-10 14:00"), at("2025-01-10 14:01"), "chrome", 0, "", "Empty");
  event(at("2025-01-11 09:00"), at("2025-01-11 09:02"), "chrome", 0, "c.com", "Next");
  // Page stats group non-idle events by domain and title: the two a.com Page visits give 600 + 300
  // = 900 s. The blank-titled event, the idle one and the b.com event with an unreadable end are
  // not listed. An empty domain still forms its own row.
  EXPECT_EQ(ok("get_page_stats", {{"date", "2025-01-10"}}),
            "[{\"urlDomain\":\"a.com\",\"pageTitle\":\"Page\",\"durationSeconds\":900,\"visitCount\":2},"
            "{\"urlDomain\":\"\",\"pageTitle\":\"Empty\",\"durationSeconds\":60,\"visitCount\":1}]");
  // Domain stats ignore titles, so the blank-titled half hour joins in: 600 + 300 + 1800 = 2700
  // over 3 visits.
  EXPECT_EQ(ok("get_domain_stats", {{"date", "2025-01-10"}}),
            "[{\"urlDomain\":\"a.com\",\"pageTitle\":null,\"durationSeconds\":2700,\"visitCount\":3},"
            "{\"urlDomain\":\"\",\"pageTitle\":null,\"durationSeconds\":60,\"visitCount\":1}]");
  // Rows come in descending duration, and the 11th adds c.com's 120 s.
  EXPECT_EQ(ok("get_domain_stats_range", {{"startDate", "2025-01-10"}, {"endDate", "2025-01-11"}}),
            "[{\"urlDomain\":\"a.com\",\"pageTitle\":null,\"durationSeconds\":2700,\"visitCount\":3},"
            "{\"urlDomain\":\"c.com\",\"pageTitle\":null,\"durationSeconds\":120,\"visitCount\":1},"
            "{\"urlDomain\":\"\",\"pageTitle\":null,\"durationSeconds\":60,\"visitCount\":1}]");
  // A one-day range equals the single-date command exactly, even when the start date is written
  // without leading zeros.
  EXPECT_EQ(ok("get_page_stats_range", {{"startDate", "2025-1-10"}, {"endDate", "2025-01-10"}}),
            ok("get_page_stats", {{"date", "2025-01-10"}}));
  EXPECT_EQ(ok("get_page_stats_range", {{"startDate", "2025-02-01"}, {"endDate", "2025-01-31"}}), "[]");
  EXPECT_EQ(error("get_page_stats_range", {{"startDate", "abc"}, {"endDate", "2025-01-01"}}),
            "start_date 格式错误: input contains invalid characters");
  EXPECT_EQ(error("get_domain_stats_range", {{"startDate", "2025-01-01"}, {"endDate", "1x"}}),
            "end_date 格式错误: input contains invalid characters");
  EXPECT_EQ(error("get_domain_stats", {{"date", "2025-01-32"}}), "日期格式错误: input is out of range");
}

TEST_F(Reports, TimelineJsonEqualsTheRecordsByteForByte) {
  ZoneGuard zone("Asia/Shanghai");
  usual_apps();
  // The code row gets extra fields and an exe path with a backslash and a quote. Any of these that
  // reach the output must be escaped the same way by both writers.
  exec("UPDATE apps SET icon_path = '/i/c.png', bundle_id = 'b', exe_path = 'C:\\x\"y', desktop_id = 'd' WHERE app_id = 'code'");
  struct Case {
    std::string start, end, app;
    int idle;
    const char* domain;
    const char* title;
  };
  // The cases cover quotes, a newline and a control byte in a title, an empty domain and title,
  // and a start in SQLite's space form. They also cover an unreadable end, negative and zero
  // lengths, and row-less applications, one with an idle value of 2.
  const Case cases[] = {
      {"2026-03-01T01:00:00+00:00", "2026-03-01T02:00:00+00:00", "code", 0, nullptr, nullptr},
      {"2026-03-01T01:30:00.250+00:00", "2026-03-01T01:40:00.5Z", "chrome", 0, "a.com", "Tab \"q\"\n\x01"},
      {"2026-03-01 03:00:00", "2026-03-01T04:00:00Z", "misc", 0, "", ""},      // other form, sorted in
      {"2026-03-01T09:00:00+08:00", "bad", "term", 1, nullptr, "t"},             // unreadable end: now
      {"2026-03-01T05:00:00+00:00", "2026-03-01T04:00:00+00:00", "code", 0, nullptr, nullptr},  // negative
      {"2026-03-01T06:00:00Z", "2026-03-01T06:00:00Z", "code", 0, nullptr, nullptr},            // zero length
      {"2026-03-01T07:00:00+00:00", "2026-03-01T07:05:00+00:00", "ghost", 0, nullptr, nullptr},  // no app row
      {"2026-03-01T08:00:00+00:00", "2026-03-01T08:05:00+00:00", "ghost", 2, nullptr, nullptr},
  };
  exec("PRAGMA foreign_keys=OFF");
  for (const auto& c : cases) event(c.start, c.end, c.app, c.idle, c.domain, c.title);
  // Every case starts on 1 March in Shanghai. The days on either side check that empty results
  // also match.
  for (const char* day : {"2026-03-01", "2026-02-28", "2026-03-02"}) {
    const Day d = report_time::parse_day(day).value();
    auto items = get_timeline(*db_, d, SysTime(std::chrono::seconds(kNow)));
    auto json = get_timeline_json(*db_, d, SysTime(std::chrono::seconds(kNow)));
    ASSERT_TRUE(items.ok() && json.ok());
    EXPECT_EQ(to_compact(*json), to_compact(to_json_list(*items))) << day;
  }
  // With now at the clock's epoch, the output still opens with the first item's id key.
  EXPECT_EQ(to_compact(*get_timeline_json(*db_, report_time::parse_day("2026-03-01").value(), SysTime())).substr(0, 8),
            "[{\"id\":\"");
}

}  // namespace
}  // namespace dw
