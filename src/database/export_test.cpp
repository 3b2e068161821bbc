/*
 * Drives the export_data command through a command registry, against a test report database with a
 * fixed wall clock. The tests check the exact CSV and JSON texts, the local-date windows and every
 * refusal message.
 */
#include "database/export.h"

#include "commands/command.h"
#include "database/report_test_util.h"

namespace dw {
namespace {

using testing::ZoneGuard;

// The fixed wall-clock instant that the command takes as "now" when it picks today's date.
constexpr std::int64_t kNow = 1773144000;  // 2026-03-10T12:00:00Z

class Export : public testing::ReportDb {
 protected:
  void SetUp() override {
    ReportDb::SetUp();
    // Registers the report commands, so that reg_.find("export_data") in call() finds a command to
    // dereference.
    register_report_commands(reg_);
    state_.db = db_;
    // The wall clock always returns kNow; the monotonic clock returns a default value.
    state_.clock = Clock{[] { return SysTime(std::chrono::seconds(kNow)); }, [] { return MonoTime(); }};
  }
  Result<Json> call(const Json& args) {
    CommandContext ctx{state_, "export_data"};
    return (*reg_.find("export_data"))(ctx, args);
  }
  CommandRegistry reg_;
  AppState state_;
};

TEST_F(Export, CsvAndJsonTexts) {
  // The zone is UTC+8, so an event starting at 17:00 UTC falls on the next local date.
  ZoneGuard zone("Asia/Shanghai");
  app("code", "Code.exe", "Code");
  app("comma", "x.exe", "A, \"B\"");
  app("formula", "y.exe", "=SUM(A1)");
  app("multi", "z.exe", "line\nbreak");
  // A category name starting with '-' exercises the formula guard on the category cell; its score
  // of -0.50 comes from that category's default.
  exec("UPDATE categories SET name = '-media' WHERE category_id = 'cat_media'");
  // Puts the formula app into cat_media, so its row shows the renamed category.
  exec("INSERT INTO user_app_categories (app_id, category_id, created_at, updated_at) VALUES "
       "('formula', 'cat_media', 'x', 'x')");
  event("2026-03-01T01:00:00+00:00", "2026-03-01T01:00:15+00:00", "code");  // 09:00 local
  event("2026-03-01T02:00:00+00:00", "2026-03-01T02:00:45+00:00", "comma");
  event("2026-03-01T03:00:00+00:00", "2026-03-01T03:01:30+00:00", "formula");
  event("2026-03-01T04:00:00+00:00", "2026-03-01T05:00:00+00:00", "code", 1);  // idle: not exported
  event("2026-03-01T17:00:00+00:00", "2026-03-01T17:02:00+00:00", "multi");    // 2 March, 01:00 local
  event("2026-02-28T15:59:59+00:00", "2026-02-28T16:10:00+00:00", "code");     // 28 Feb, 23:59 local

  auto csv = call({{"format", "csv"}, {"startDate", "2026-03-01"}, {"endDate", "2026-03-02"}});
  ASSERT_TRUE(csv.ok()) << csv.error();
  // The newer date comes first. Within a date rows run 90, 45, then 15 seconds, and apps without a
  // category show the fallback name with score 0.00.
  EXPECT_EQ(csv->get<std::string>(),
            "\xEF\xBB\xBF日期,应用名称,分类,时长(秒),时长(分钟),效率评分\n"
            "2026-03-02,\"line\nbreak\",其他,120,2.0,0.00\n"
            "2026-03-01,'=SUM(A1),'-media,90,1.5,-0.50\n"
            "2026-03-01,\"A, \"\"B\"\"\",其他,45,0.8,0.00\n"
            "2026-03-01,Code,开发,15,0.2,0.95\n");

  auto json = call({{"format", "json"}, {"startDate", "2026-03-02"}, {"endDate", "2026-03-02"}});
  ASSERT_TRUE(json.ok());
  // The JSON uses camelCase keys and escapes the newline in the app name.
  EXPECT_EQ(json->get<std::string>(),
            "[\n  {\n    \"date\": \"2026-03-02\",\n    \"appName\": \"line\\nbreak\",\n    \"categoryName\": \"其他\",\n"
            "    \"durationSeconds\": 120,\n    \"productivityScore\": 0.0\n  }\n]");
  // A date without activity gives an empty array.
  auto empty = call({{"format", "json"}, {"startDate", "2026-01-01"}, {"endDate", "2026-01-01"}});
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(empty->get<std::string>(), "[]");
  // A null end takes today: only the header remains.
  auto header = call({{"format", "csv"}, {"startDate", "2026-03-10"}, {"endDate", nullptr}});
  ASSERT_TRUE(header.ok());
  EXPECT_EQ(header->get<std::string>(), "\xEF\xBB\xBF日期,应用名称,分类,时长(秒),时长(分钟),效率评分\n");
}

TEST_F(Export, Refusals) {
  ZoneGuard zone("UTC");
  struct Case {
    Json args;
    const char* error;
  } cases[] = {
      {{{"format", "csv"}, {"startDate", "2026-03-11"}}, "起始日期不能晚于结束日期"},  // end defaults to today
      {{{"format", "csv"}, {"startDate", "2026-03-05"}, {"endDate", "2026-03-04"}}, "起始日期不能晚于结束日期"},
      {{{"format", "csv"}, {"startDate", "yesterday"}}, "开始日期格式错误: input contains invalid characters"},
      {{{"format", "csv"}, {"endDate", "2026-02-30"}}, "结束日期格式错误: input is out of range"},
      {{{"format", "CSV"}}, "不支持的导出格式，请使用 json 或 csv"},
  };
  for (const auto& c : cases) {
    auto r = call(c.args);
    ASSERT_FALSE(r.ok()) << to_compact(c.args);
    EXPECT_EQ(r.error(), c.error) << to_compact(c.args);
  }
  // Without dates the window is the 31 local dates ending today.
  app("code", "Code.exe", "Code");
  // With no dates given, the thirtieth day before today is the first date in the window, and the
  // day before it falls outside.
  event("2026-02-08T10:00:00Z", "2026-02-08T10:01:00Z", "code");
  event("2026-02-07T10:00:00Z", "2026-02-07T10:01:00Z", "code");
  auto r = call({{"format", "json"}});
  ASSERT_TRUE(r.ok());
  EXPECT_NE(r->get<std::string>().find("2026-02-08"), std::string::npos);
  EXPECT_EQ(r->get<std::string>().find("2026-02-07"), std::string::npos);
}

}  // namespace
}  // namespace dw
