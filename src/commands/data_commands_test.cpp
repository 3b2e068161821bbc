#include <gtest/gtest.h>

#include "commands/data_test_fixture.h"
#include "commands/dispatcher.h"
#include "commands/test_call.h"

namespace dw {
namespace {

class DataDispatch : public testing::DataCommandsTest {};

// Every data command answers through the dispatcher with its own body.
TEST_F(DataDispatch, EveryDataCommandIsWired) {
  auto shared = std::make_shared<AppState>(state_);
  auto d = make_dispatcher(shared, 2);
  const char* names[] = {"get_all_rules",        "get_heatmap_hourly_since", "get_all_heatmap_hourly",
                         "get_daily_aggs_since", "get_all_daily_aggs",       "get_events_since",
                         "get_all_categories",   "get_all_apps",             "get_all_check_ins",
                         "get_all_user_achievements", "get_point_logs_since", "get_all_streaks",
                         "get_goal_progress_since", "get_all_shield_usage",   "get_database_info",
                         "get_local_data_counts"};
  for (const char* name : names) {
    // The events feed answers in parts only.
    auto a = testing_support::call_sync(*d, name, std::string_view(name) == "get_events_since" ? R"({"limit":1})" : "{}");
    EXPECT_TRUE(a.ok) << name << ": " << a.json;
  }
  auto imported = testing_support::call_sync(*d, "import_restore_data", R"({"data":{}})");
  EXPECT_TRUE(imported.ok) << imported.json;
  auto missing = testing_support::call_sync(*d, "backup_database", "{}");
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.json, R"("invalid args `destPath` for command `backup_database`: command backup_database missing required key destPath")");
  auto blank = testing_support::call_sync(*d, "resolve_wechat_qrcode_url", R"({"authorizeUrl":"   "})");
  EXPECT_EQ(blank.json, R"("authorize_url_empty")");
}

}  // namespace
}  // namespace dw
