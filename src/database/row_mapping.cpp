/*
 * Turns the current row of a SELECT into one record per query shape by reading each column by
 * position through the typed readers in row_reader. A failed read fails the whole row, and the
 * caller decides whether to skip it. A few fields are derived after the raw columns are read:
 * clamped counts, the focus actual time and rate, the check-in tier and the claimed rewards. Those
 * derived steps never fail a row.
 */
#include "database/row_mapping.h"

#include "database/row_reader.h"

#include <algorithm>

namespace dw {
namespace {

// Zero and negatives become 0, so 90 stays 90 and -30 reads as 0.
std::uint64_t non_negative(std::int64_t v) { return v > 0 ? static_cast<std::uint64_t>(v) : 0; }

}  // namespace

Result<ActivityEvent> map_activity_event_row(const Stmt& row) {
  ActivityEvent e;
  DW_READ(e.id, row_text(row, 0));
  DW_READ(e.ts_start, row_timestamp(row, 1));
  DW_READ(e.ts_end, row_timestamp(row, 2));
  DW_READ(e.app_id, row_text(row, 3));
  DW_READ(e.window_title_hash, row_opt_text(row, 4));
  DW_READ(e.url_domain, row_opt_text(row, 5));
  DW_READ(e.page_title, row_opt_text(row, 6));
  // Only a stored 1 is true. A 2 reads as false rather than failing, and a value outside the
  // 32-bit range fails the row.
  DW_READ(e.input_active, row_stored_flag(row, 7));
  DW_READ(e.idle, row_stored_flag(row, 8));
  return e;
}

Result<AppInfo> map_app_row(const Stmt& row) {
  AppInfo a;
  DW_READ(a.app_id, row_text(row, 0));
  DW_READ(a.process_name, row_text(row, 1));
  DW_READ(a.display_name, row_text(row, 2));
  DW_READ(a.icon_path, row_opt_text(row, 3));
  DW_READ(a.bundle_id, row_opt_text(row, 4));
  DW_READ(a.bundle_path, row_opt_text(row, 5));
  DW_READ(a.exe_path, row_opt_text(row, 6));
  DW_READ(a.desktop_id, row_opt_text(row, 7));
  return a;
}

Result<Category> map_category_row(const Stmt& row) {
  Category c;
  DW_READ(c.category_id, row_text(row, 0));
  DW_READ(c.name, row_text(row, 1));
  DW_READ(c.color, row_text(row, 2));
  DW_READ(c.score_default, row_real(row, 3));
  DW_READ(c.icon, row_opt_text(row, 4));
  DW_READ(c.description, row_opt_text(row, 5));
  DW_READ(c.is_custom, row_stored_flag(row, 6));
  DW_READ(c.sort_order, row_small_int(row, 7));
  return c;
}

Result<UserAppCategory> map_user_app_category_row(const Stmt& row) {
  UserAppCategory u;
  DW_READ(u.app_id, row_text(row, 0));
  DW_READ(u.category_id, row_text(row, 1));
  DW_READ(u.custom_name, row_opt_text(row, 2));
  return u;
}

Result<Rule> map_rule_row(const Stmt& row) {
  Rule r;
  std::optional<std::string> category;
  DW_READ(r.rule_id, row_text(row, 0));
  // The name must match exactly. As the tests pin, 'Domain' or an unknown name such as 'url' falls
  // back to process instead of failing.
  DW_READ(r.match_type, row_enum_from_json_name<MatchType>(row, 1));
  DW_READ(r.pattern, row_text(row, 2));
  DW_READ(category, row_opt_text(row, 3));
  // A NULL category becomes the empty string, so callers never see an absent category_id on a
  // Rule.
  r.category_id = category.value_or("");
  DW_READ(r.productivity_score, row_real(row, 4));
  DW_READ(r.enabled, row_stored_flag(row, 5));
  return r;
}

Result<FocusRule> map_focus_rule_row(const Stmt& row) {
  FocusRule r;
  std::int64_t whitelist = 0;
  DW_READ(r.rule_id, row_text(row, 0));
  DW_READ(r.pattern, row_text(row, 1));
  DW_READ(r.match_type, row_text(row, 2));
  DW_READ(whitelist, row_int(row, 3));
  // This column is read as a full 64-bit integer, so any integer is accepted and only exactly 1
  // counts as a whitelist, e.g. 2 reads as false.
  r.is_whitelist = whitelist == 1;
  return r;
}

Result<DetectedApp> map_detected_app_row(const Stmt& row) {
  DetectedApp d;
  std::int64_t total = 0;
  DW_READ(d.app_id, row_text(row, 0));
  DW_READ(d.process_name, row_text(row, 1));
  DW_READ(d.display_name, row_text(row, 2));
  DW_READ(d.icon_path, row_opt_text(row, 3));
  DW_READ(d.category_id, row_text(row, 4));
  DW_READ(total, row_int(row, 5));
  // A negative sum can only come from events whose end precedes their start;
  // it counts as no time rather than wrapping to an enormous duration.
  d.total_time_sec = non_negative(total);
  // Text that does not parse, such as 'not a time', reads as absent rather than failing the row.
  DW_READ(d.last_used, row_opt_timestamp(row, 6));
  return d;
}

Result<FocusHistoryItem> map_focus_history_row(const Stmt& row) {
  FocusHistoryItem h;
  std::int64_t target = 0, interruptions = 0;
  std::optional<std::string> ended_at;
  DW_READ(h.id, row_text(row, 0));
  DW_READ(h.started_at, row_text(row, 1));
  DW_READ(target, row_int(row, 2));
  DW_READ(h.status, row_text(row, 3));
  DW_READ(ended_at, row_opt_text(row, 4));
  DW_READ(interruptions, row_int(row, 5));
  h.target_sec = non_negative(target);
  // Negatives clamp to 0 and anything above 4294967295 clamps to that maximum before narrowing, so
  // the cast never wraps.
  h.interruption_count = static_cast<std::uint32_t>(std::min<std::uint64_t>(non_negative(interruptions), 0xFFFFFFFFu));
  // This is derived from the stored texts rather than a column. The tests pin a session with no
  // end, or with an end before its start, at 0 seconds.
  h.actual_sec = focus_actual_seconds(h.started_at, ended_at);
  // As the tests pin, 1800 s against a 1500 s target gives 1.0 (capped), 900 against 1800 gives
  // 0.5, and a target of 0 gives 0.0.
  h.focus_rate = focus_rate(h.actual_sec, h.target_sec);
  return h;
}

Result<FocusInterruption> map_focus_interruption_row(const Stmt& row) {
  FocusInterruption i;
  DW_READ(i.app_id, row_text(row, 0));
  DW_READ(i.app_display_name, row_text(row, 1));
  DW_READ(i.interrupted_at, row_text(row, 2));
  return i;
}

Result<MilestoneEvent> map_milestone_event_row(const Stmt& row) {
  MilestoneEvent m;
  std::int32_t seen = 0;
  DW_READ(m.id, row_text(row, 0));
  DW_READ(m.milestone_type, row_text(row, 1));
  DW_READ(m.triggered_at, row_text(row, 2));
  DW_READ(seen, row_small_int(row, 3));
  // Unlike the stored flags elsewhere, any nonzero value, 2 included, reads as seen.
  m.seen = seen != 0;
  DW_READ(m.cooldown_until, row_text(row, 4));
  return m;
}

Result<Goal> map_goal_row(const Stmt& row) {
  Goal g;
  DW_READ(g.goal_id, row_text(row, 0));
  // An unknown name such as 'weekly_focus', or the wrong letter case, reads as daily_focus in the
  // tests rather than failing.
  DW_READ(g.goal_type, row_enum_by_name<GoalType>(row, 1));
  DW_READ(g.name, row_text(row, 2));
  DW_READ(g.target_value, row_int(row, 3));
  DW_READ(g.target_unit, row_text(row, 4));
  DW_READ(g.category_id, row_opt_text(row, 5));
  DW_READ(g.is_limit, row_stored_flag(row, 6));
  DW_READ(g.enabled, row_stored_flag(row, 7));
  DW_READ(g.created_at, row_timestamp(row, 8));
  DW_READ(g.updated_at, row_timestamp(row, 9));
  return g;
}

Result<GoalProgress> map_goal_progress_row(const Stmt& row) {
  GoalProgress p;
  // The id may be NULL, e.g. for progress rows built from a query rather than stored ones.
  DW_READ(p.id, row_opt_text(row, 0));
  DW_READ(p.goal_id, row_text(row, 1));
  DW_READ(p.date, row_text(row, 2));
  DW_READ(p.current_value, row_int(row, 3));
  DW_READ(p.target_value, row_int(row, 4));
  DW_READ(p.completed, row_stored_flag(row, 5));
  DW_READ(p.completed_at, row_opt_timestamp(row, 6));
  return p;
}

Result<CheckIn> map_check_in_row(const Stmt& row) {
  CheckIn c;
  std::optional<std::string> tier;
  DW_READ(c.date, row_text(row, 0));
  DW_READ(c.active_sec, row_int(row, 1));
  DW_READ(c.focus_sec, row_int(row, 2));
  DW_READ(c.efficiency, row_real(row, 3));
  DW_READ(c.is_valid, row_stored_flag(row, 4));
  DW_READ(c.is_makeup, row_stored_flag(row, 5));
  DW_READ(c.created_at, row_timestamp(row, 6));
  DW_READ(tier, row_opt_text(row, 7));
  // The view points into the local `tier`, which outlives the call. As the tests pin, NULL and
  // names outside the exact set (such as 'gold' or 'Basic') give no tier.
  c.tier = parse_check_in_tier(tier ? std::optional<std::string_view>(*tier) : std::nullopt);
  // The points columns must fit 32 bits: 3000000000 fails the whole row, while NULL reads as
  // absent.
  DW_READ(c.base_points, row_opt_small_int(row, 8));
  DW_READ(c.bonus_multiplier, row_opt_real(row, 9));
  DW_READ(c.total_points, row_opt_small_int(row, 10));
  return c;
}

Result<Streak> map_streak_row(const Stmt& row) {
  Streak s;
  std::optional<std::string> rewards;
  DW_READ(s.streak_id, row_text(row, 0));
  DW_READ(s.start_date, row_text(row, 1));
  DW_READ(s.end_date, row_opt_text(row, 2));
  DW_READ(s.length, row_small_int(row, 3));
  DW_READ(s.is_current, row_stored_flag(row, 4));
  DW_READ(rewards, row_opt_text(row, 5));
  // Malformed JSON gives an empty list rather than an error, e.g. '[1,"7"]', '[1.5]' or '{}'.
  s.rewards_claimed =
      rewards_claimed_from_text(rewards ? std::optional<std::string_view>(*rewards) : std::nullopt);
  return s;
}

Result<Achievement> map_achievement_row(const Stmt& row) {
  Achievement a;
  DW_READ(a.achievement_id, row_text(row, 0));
  DW_READ(a.name, row_text(row, 1));
  DW_READ(a.description, row_text(row, 2));
  DW_READ(a.icon, row_text(row, 3));
  DW_READ(a.category, row_enum_by_name<AchievementCategory>(row, 4));
  DW_READ(a.condition_type, row_enum_by_name<ConditionType>(row, 5));
  DW_READ(a.condition_metric, row_text(row, 6));
  DW_READ(a.condition_value, row_int(row, 7));
  DW_READ(a.points, row_small_int(row, 8));
  DW_READ(a.rarity, row_text(row, 9));
  DW_READ(a.hidden, row_stored_flag(row, 10));
  DW_READ(a.start_date, row_opt_text(row, 11));
  DW_READ(a.end_date, row_opt_text(row, 12));
  return a;
}

// Both columns accept an INTEGER or a text of decimal digits, since strftime('%s', …) yields text.
Result<std::pair<std::int64_t, std::int64_t>> map_integer_pair_row(const Stmt& row) {
  std::pair<std::int64_t, std::int64_t> p;
  DW_READ(p.first, row_int_or_digits(row, 0));
  DW_READ(p.second, row_int_or_digits(row, 1));
  return p;
}

}  // namespace dw
