// Data exchange: the upload feeds, the restore import, database maintenance
// and the QR-code page resolver.
#include <fmt/format.h>

#include "commands/command.h"
#include "database/maintenance.h"
#include "database/restore.h"
#include "database/sync_feeds.h"
#include "lib/qr_resolver.h"
#include "records/reader.h"
#include "records/sync.h"
#include "records/values.h"

namespace dw {
namespace {

constexpr std::size_t kRestorePageChars = std::size_t{256} << 20;
constexpr std::string_view kRestoreDataKeys[] = {
    "apps",     "categories",       "userAppCategories", "rules",      "events",    "dailyAggs",
    "heatmapHourly", "goals",       "goalProgress",      "userAchievements", "checkIns", "streaks",
    "protectionShields", "userLevels", "pointLogs",      "shieldUsage"};


// A feed over the whole table: the JSON is written after the database
// operation has released the connection.
template <class Op>
CommandFn whole_feed(Op op, std::string_view error_prefix) {
  return [op, error_prefix](CommandContext& ctx, const Json&) -> Result<Json> {
    auto rows = op(*ctx.state.db);
    if (!rows.ok()) return prefixed(error_prefix, rows.error());
    return to_json_list(*rows);
  };
}

template <class Op>
CommandFn since_feed(Op op, std::string_view error_prefix) {
  return [op, error_prefix](CommandContext& ctx, const Json& args) -> Result<Json> {
    auto since = arg_opt_text(ctx, args, "since");
    if (!since.ok()) return std::move(since).take_error();
    auto rows = op(*ctx.state.db, *since);
    if (!rows.ok()) return prefixed(error_prefix, rows.error());
    return to_json_list(*rows);
  };
}

// The events feed, one part at a time: at most `limit` events (and after
// `afterId`, the last event of the part before). A call without `limit` is
// refused rather than answered with a default part: the whole history of a
// heavy year is hundreds of megabytes of answer, and a caller that expected
// all of it must not take a first part for the whole.
Result<Json> get_events_since_cmd(CommandContext& ctx, const Json& args) {
  auto since = arg_opt_text(ctx, args, "since");
  if (!since.ok()) return std::move(since).take_error();
  auto limit = arg_count(ctx, args, "limit");
  if (!limit.ok()) return std::move(limit).take_error();
  auto after = arg_opt_text(ctx, args, "afterId");
  if (!after.ok()) return std::move(after).take_error();
  auto rows = get_events_part(*ctx.state.db, *since, *after, static_cast<std::int64_t>(*limit));
  if (!rows.ok()) return prefixed("获取活动事件失败: ", rows.error());
  return to_json_list(*rows);
}

// The events of one upload body, written here: as many events after
// `afterId` (in the feed's order) as fit in `maxBytes` of text, at least one,
// as the compact JSON records of the events feed joined by commas. The page
// puts the text into the body it sends without reading it, so a body of a
// hundred thousand events is never a hundred thousand objects in the page.
Result<Json> get_events_upload_part_cmd(CommandContext& ctx, const Json& args) {
  auto since = arg_opt_text(ctx, args, "since");
  if (!since.ok()) return std::move(since).take_error();
  auto after = arg_opt_text(ctx, args, "afterId");
  if (!after.ok()) return std::move(after).take_error();
  auto max_bytes = arg_count(ctx, args, "maxBytes");
  if (!max_bytes.ok()) return std::move(max_bytes).take_error();
  constexpr std::size_t kRead = 5000;
  std::optional<EventPosition> from;
  if (*after) {
    auto at = event_position(*ctx.state.db, **after);
    if (!at.ok()) return prefixed("获取活动事件失败: ", at.error());
    from = std::move(*at);
  }
  std::string text;
  std::uint64_t count = 0;
  std::optional<std::string> last = *after;
  // Whether rows may follow: the last read filled its part, or the body did.
  // A row left out (unreadable) counts as read, so it never ends the upload.
  bool more = true;
  while (more) {
    auto rows = read_event_rows(*ctx.state.db, *since, from, kRead);
    if (!rows.ok()) return prefixed("获取活动事件失败: ", rows.error());
    bool full = false;
    for (const auto& e : rows->events) {
      std::string one = to_compact(to_json(e));
      const std::size_t grown = text.size() + (count ? 1 : 0) + one.size();
      if (count && grown > *max_bytes) {
        full = true;
        break;
      }
      if (count) text += ',';
      text += one;
      ++count;
      last = e.id;
    }
    if (full) break;
    more = rows->read == kRead;
    from = std::move(rows->end);
  }
  Json out = Json::object();
  out["events"] = std::move(text);
  out["count"] = count;
  out["lastId"] = last ? Json(*last) : Json(nullptr);
  out["more"] = more;
  return out;
}

Result<Json> get_all_apps_cmd(CommandContext& ctx, const Json&) {
  auto apps = get_all_apps(*ctx.state.db);
  if (!apps.ok()) return prefixed("获取应用列表失败: ", apps.error());
  Json out = Json::array();
  for (auto& app : *apps) {
    AppRecord record{std::move(app), std::nullopt};
    if (record.app.icon_path) record.icon_data = icon_data_url(*record.app.icon_path);
    out.push_back(to_json(record));
  }
  return out;
}

Result<Json> import_restore_data_cmd(CommandContext& ctx, const Json& args) {
  auto data = arg_record<RestoreData>(ctx, args, "data", read_restore_data);
  if (!data.ok()) return std::move(data).take_error();
  auto result = import_restore_data(*ctx.state.db, *data);
  if (!result.ok()) return prefixed("导入恢复数据失败: ", result.error());
  return to_json(*result);
}

// The document of one downloaded restore page: each of the sixteen lists as
// the page holds it, none where the page has no such list (missing, null,
// false, 0 or "") and none for an empty events list; other keys are left out.
Json restore_document_of_page(Json& page) {
  Json doc = Json::object();
  for (std::string_view key : kRestoreDataKeys) {
    Json list = nullptr;
    if (Json* v = const_cast<Json*>(find_member(page, key))) {
      const bool none = v->is_null() || (v->is_boolean() && !v->get<bool>()) ||
                        (v->is_number() && v->get<double>() == 0) || (v->is_string() && v->get_ref<const std::string&>().empty());
      if (!none && !(key == "events" && v->is_array() && v->empty())) list = std::move(*v);
    }
    doc[std::string(key)] = std::move(list);
  }
  return doc;
}

// One page of the restore download, handed over as the text it arrived in, so
// that a page of thousands of records is read once, here, rather than in the
// page and again on the way across. Imported as `import_restore_data` imports
// a document; the answer adds whether the service has more pages.
Result<Json> import_restore_page_cmd(CommandContext& ctx, const Json& args) {
  auto text = arg_text(ctx, args, "page");
  if (!text.ok()) return std::move(text).take_error();
  auto page = parse_json(*text);
  std::string().swap(*text);
  if (!page.ok()) return arg_error(ctx, "page", page.error());
  if (!page->is_object()) return arg_error(ctx, "page", "a restore page is a JSON object");
  // A key given twice means its last value, as it does to the page's own
  // reader of the service's answers.
  keep_last_members(*page);
  const Json* more = find_member(*page, "hasMore");
  const bool has_more = more && more->is_boolean() && more->get<bool>();
  Json doc = restore_document_of_page(*page);
  *page = nullptr;
  auto data = read_restore_data(doc);
  if (!data.ok()) return arg_error(ctx, "page", data.error());
  doc = nullptr;
  auto result = import_restore_data(*ctx.state.db, *data);
  if (!result.ok()) return prefixed("导入恢复数据失败: ", result.error());
  Json out = Json::object();
  out["imported"] = to_json(*result);
  out["hasMore"] = has_more;
  return out;
}

Result<Json> get_database_info_cmd(CommandContext& ctx, const Json&) {
  return to_json(get_database_info(*ctx.state.db));
}

Result<Json> backup_database_cmd(CommandContext& ctx, const Json& args) {
  auto dest = arg_text(ctx, args, "destPath");
  if (!dest.ok()) return std::move(dest).take_error();
  auto st = backup_database(*ctx.state.db, *dest);
  if (!st.ok()) return prefixed("备份数据库失败: ", st.error());
  return Json(nullptr);
}

Result<Json> clear_data_cmd(CommandContext& ctx, const Json& args) {
  auto scope_text = arg_text(ctx, args, "scope");
  if (!scope_text.ok()) return std::move(scope_text).take_error();
  auto scope = parse_clear_scope(*scope_text);
  if (!scope) return err(fmt::format("无效的清理范围: {}，允许的值: activity, gamification, all", quoted_part(*scope_text)));
  auto st = clear_data(*ctx.state.db, *scope);
  if (!st.ok()) return prefixed("清理数据失败: ", st.error());
  return Json(nullptr);
}

Result<Json> get_local_data_counts_cmd(CommandContext& ctx, const Json&) {
  auto counts = get_local_data_counts(*ctx.state.db);
  if (!counts.ok()) return prefixed("获取数据行数失败: ", counts.error());
  return to_json(*counts);
}

Result<Json> resolve_wechat_qrcode_url_cmd(CommandContext& ctx, const Json& args) {
  auto url = arg_text(ctx, args, "authorizeUrl");
  if (!url.ok()) return std::move(url).take_error();
  auto data_url = resolve_qrcode_image(*url, curl_http_get);
  if (!data_url.ok()) return std::move(data_url).take_error();
  return Json(*data_url);
}

}  // namespace

void register_data_commands(CommandRegistry& reg) {
  const Arguments since = {arg::opt_text("since")};
  reg.set("get_all_rules", {}, whole_feed(get_all_rules, "获取规则失败: "));
  reg.set("get_heatmap_hourly_since", since, since_feed(get_heatmap_hourly_since, "获取热力图数据失败: "));
  reg.set("get_all_heatmap_hourly", {}, whole_feed(get_all_heatmap_hourly, "获取热力图数据失败: "));
  reg.set("get_daily_aggs_since", since, since_feed(get_daily_aggs_since, "获取日汇总失败: "));
  reg.set("get_all_daily_aggs", {}, whole_feed(get_all_daily_aggs, "获取日汇总失败: "));
  reg.set("get_events_since",
          {arg::opt_text("since"), arg::count("limit", 1, 100000, "a count from 1 to 100000"), arg::opt_text("afterId")},
          get_events_since_cmd);
  reg.set("get_events_upload_part",
          {arg::opt_text("since"), arg::opt_text("afterId"),
           arg::count("maxBytes", 1, std::uint64_t{256} << 20, "a size from 1 to 268435456 bytes")},
          get_events_upload_part_cmd);
  reg.set("get_all_categories", {}, whole_feed(get_all_categories, "获取分类失败: "));
  reg.set("get_all_apps", {}, get_all_apps_cmd);

  reg.set("get_all_check_ins", {}, whole_feed(get_all_check_ins, "获取打卡记录失败: "));
  reg.set("get_all_user_achievements", {}, whole_feed(get_all_user_achievements, "获取用户成就失败: "));
  reg.set("get_point_logs_since", since, since_feed(get_point_logs_since, "获取积分记录失败: "));
  reg.set("get_all_streaks", {}, whole_feed(get_all_streaks, "获取连续打卡失败: "));
  reg.set("get_goal_progress_since", since, since_feed(get_goal_progress_since, "获取目标进度失败: "));
  reg.set("get_all_shield_usage", {}, whole_feed(get_all_shield_usage, "获取保护卡使用记录失败: "));

  // A restore page is the service's copy of what this application uploaded:
  // its records are read by the body, without the bounds of the commands
  // that write single records.
  reg.set("import_restore_data", {arg::record("data", "RestoreData", nullptr)}, import_restore_data_cmd);
  // The same import from the page's text; the restore download has no size
  // bound of its own, the text is refused beyond 256 MiB.
  reg.set("import_restore_page", {arg::text("page", kRestorePageChars)}, import_restore_page_cmd);

  reg.set("get_database_info", {}, get_database_info_cmd);
  reg.set("backup_database", {arg::text("destPath", kLongText)}, backup_database_cmd);
  reg.set("clear_data", {arg::text("scope")}, clear_data_cmd);
  reg.set("get_local_data_counts", {}, get_local_data_counts_cmd);

  reg.set("resolve_wechat_qrcode_url", {arg::text("authorizeUrl", kLongText)}, resolve_wechat_qrcode_url_cmd);
}

}  // namespace dw
