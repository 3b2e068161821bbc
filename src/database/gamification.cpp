/*
 * Runs the daily check-in game: it scores each day's focus into a tier and points, and keeps
 * streaks, protection shields, a points ledger and the user's level in SQL tables through prepared
 * statements. The `_on` helpers work on a connection the caller already holds. Each public
 * function takes the database lock and calls them, wrapping steps with several writes in one
 * transaction. process_daily_check_in drives the main path: it reads the day's row and figures,
 * picks tier, streak length and multiplier, saves the row, advances the streak, adds ledger
 * entries that raise the level and may award a shield. check_streak_break separately spends a
 * shield or closes a streak after a missed day.
 */
#include "database/gamification.h"

#include <fmt/format.h>

#include <limits>

#include "database/activity_metrics.h"
#include "database/row_mapping.h"
#include "database/row_reader.h"
#include "database/tracking.h"
#include "lib/log.h"

namespace dw {

// ---- Rules -------------------------------------------------------------------

std::optional<StreakMilestone> next_streak_milestone(std::int32_t length) {
  // Returns the first entry whose day count is above `length`, so with entries in ascending order
  // this is the nearest milestone still ahead; nullopt once every milestone is passed.
  for (const auto& m : STREAK_MILESTONES)
    if (m.days > length) return m;
  return std::nullopt;
}

std::optional<std::int32_t> milestone_reward(std::int32_t length) {
  // Only an exact day match pays a reward, so a streak that jumps past a milestone day never earns
  // it.
  for (const auto& m : STREAK_MILESTONES)
    if (m.days == length) return m.reward;
  return std::nullopt;
}

CheckInTier check_in_tier_for(std::int64_t focus_sec, double efficiency) {
  // Checked from the highest tier down, so the first match wins. For example, 5000 s at efficiency
  // 0.9 misses perfect (under 7200 s) and lands in quality (at least 3600 s). Efficiency matters
  // only for perfect.
  if (focus_sec >= 7200 && efficiency >= 0.7) return CheckInTier::perfect;
  if (focus_sec >= 3600) return CheckInTier::quality;
  if (focus_sec >= 1800) return CheckInTier::standard;
  return CheckInTier::basic;
}

std::int32_t check_in_base_points(CheckInTier tier) {
  switch (tier) {
    case CheckInTier::basic: return 5;
    case CheckInTier::standard: return 15;
    case CheckInTier::quality: return 30;
    case CheckInTier::perfect: return 50;
  }
  // Reached only if `tier` holds a value outside the four enumerators.
  return 0;
}

std::string_view check_in_tier_label(CheckInTier tier) {
  switch (tier) {
    case CheckInTier::basic: return "Basic";
    case CheckInTier::standard: return "Standard";
    case CheckInTier::quality: return "Quality";
    case CheckInTier::perfect: return "Perfect";
  }
  // Same fallback as check_in_base_points, for out-of-range enum values.
  return "";
}

double streak_multiplier(std::int32_t n) {
  if (n >= 30) return 1.5;
  if (n >= 15) return 1.3;
  if (n >= 8) return 1.2;
  if (n == 7) return 1.5;
  return 1.0;
}

// Scales the tier's base points by the streak multiplier in double arithmetic, then converts back
// to int32 through truncate_saturating. For example, base 30 at multiplier 1.2 gives 36.
std::int32_t check_in_points(std::int32_t base_points, double multiplier) {
  return truncate_saturating<std::int32_t>(static_cast<double>(base_points) * multiplier);
}

LevelStanding level_for_total(std::int64_t total) {
  // Walks the thresholds from the highest down, so the first one at or below `total` gives the
  // level, numbered from 1.
  for (std::size_t i = LEVEL_THRESHOLDS.size(); i-- > 0;) {
    if (LEVEL_THRESHOLDS[i] <= total) {
      // Below the last threshold, the distance runs to the next threshold. At or past the last one
      // there is no next level, so a target 2000 above the last threshold is used. If
      // thresholds[2] <= total < thresholds[3], the level is 3 and points_to_next is thresholds[3]
      // - total.
      std::int64_t next = i + 1 < LEVEL_THRESHOLDS.size() ? LEVEL_THRESHOLDS[i + 1] : LEVEL_THRESHOLDS.back() + 2000;
      return {static_cast<std::int32_t>(i + 1), next - total};
    }
  }
  // Reached only when `total` is below every threshold, for example a negative total after
  // deductions.
  return {1, 100};
}

const std::vector<LevelInfo>& level_infos() {
  // Built once on first call and shared by reference afterwards.
  static const std::vector<LevelInfo> infos = {
      {1, "新手", 0, {}},
      {2, "入门者", 100, {"解锁自定义头像"}},
      {3, "学徒", 300, {"解锁基础主题"}},
      {4, "实践者", 600, {"解锁统计徽章展示"}},
      {5, "专注者", 1000, {"解锁高级主题"}},
      {6, "修行者", 1500, {"解锁自定义提醒音"}},
      {7, "大师", 2200, {"解锁排行榜匿名显示"}},
      {8, "宗师", 3000, {"解锁专属头像框"}},
      {9, "传说", 4000, {"解锁所有主题"}},
      {10, "神话", 5500, {}},
  };
  return infos;
}

std::pair<std::string, std::string> month_bounds(std::int32_t year, std::uint32_t month) {
  // Gives a half-open range [start, end) of date texts, which callers compare with `date >= start
  // AND date < end`. Month 12 rolls into January of year + 1, so (Y, 12) gives Y-12-01 and
  // (Y+1)-01-01. The month is not range-checked.
  std::string start = fmt::format("{:04}-{:02}-01", year, month);
  std::string end = month == 12 ? fmt::format("{:04}-01-01", static_cast<std::int64_t>(year) + 1)
                                : fmt::format("{:04}-{:02}-01", year, static_cast<std::uint64_t>(month) + 1);
  return {std::move(start), std::move(end)};
}

namespace {

// Prefixes the cause with a context message, so callers see both where the failure happened and
// why.
Error fail(std::string_view what, const std::string& cause) { return err(fmt::format("{}: {}", what, cause)); }

// Steps back one calendar day through sys_days, so month and year boundaries are handled by the
// date library.
std::string yesterday_of(const Date& d) { return date_text(Date{date::sys_days(d) - date::days(1)}); }

// ---- Check-in rows ------------------------------------------------------------

constexpr const char* kCheckInColumns =
    "date, active_sec, focus_sec, efficiency, is_valid, is_makeup, created_at, tier, base_points, bonus_multiplier, "
    "total_points";
// A list of check-ins selects the rowid after kCheckInColumns, to name a row
// it leaves out.
constexpr int kCheckInRowid = 11;

// Returns an empty optional, not an error, when no row exists for `date`. A row that exists but
// fails to map is an error.
Result<std::optional<CheckIn>> get_check_in_on(Conn& conn, std::string_view date) {
  auto stmt = conn.prepare(fmt::format("SELECT {} FROM check_ins WHERE date = ?1", kCheckInColumns));
  if (!stmt.ok()) return std::move(stmt).take_error();
  stmt->bind(1, date);
  auto more = stmt->step();
  if (!more.ok()) return std::move(more).take_error();
  if (!*more) return std::optional<CheckIn>();
  auto c = map_check_in_row(*stmt);
  if (!c.ok()) return std::move(c).take_error();
  return std::optional<CheckIn>(std::move(*c));
}

Status save_check_in_on(Conn& conn, const CheckIn& c) {
  // Upserts by date. On conflict every column is replaced except is_makeup and created_at, so a
  // re-save keeps the first creation time and makeup flag.
  auto stmt = conn.prepare(fmt::format(
      "INSERT INTO check_ins ({}) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11) ON CONFLICT(date) DO UPDATE SET "
      "active_sec = excluded.active_sec, focus_sec = excluded.focus_sec, efficiency = excluded.efficiency, "
      "is_valid = excluded.is_valid, tier = excluded.tier, base_points = excluded.base_points, "
      "bonus_multiplier = excluded.bonus_multiplier, total_points = excluded.total_points",
      kCheckInColumns));
  if (!stmt.ok()) return std::move(stmt).take_error();
  // An unset tier stays an empty optional and is bound as such, not as an enum name.
  std::optional<std::string_view> tier;
  if (c.tier) tier = enum_name(*c.tier);
  return stmt
      ->bind_all(c.date, c.active_sec, c.focus_sec, c.efficiency, c.is_valid, c.is_makeup,
                 timestamp_stored_text(c.created_at), tier, c.base_points, c.bonus_multiplier, c.total_points)
      .run();
}

// ---- Streak rows ----------------------------------------------------------------

Status save_streak_on(Conn& conn, const Streak& s) {
  // Upserts by streak_id. start_date is written only on insert and never changed by a later save.
  auto stmt = conn.prepare(
      "INSERT INTO streaks (streak_id, start_date, end_date, length, is_current, rewards_claimed) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6) ON CONFLICT(streak_id) DO UPDATE SET end_date = excluded.end_date, "
      "length = excluded.length, is_current = excluded.is_current, rewards_claimed = excluded.rewards_claimed");
  if (!stmt.ok()) return std::move(stmt).take_error();
  return stmt->bind_all(s.streak_id, s.start_date, s.end_date, s.length, s.is_current,
                        rewards_claimed_text(s.rewards_claimed))
      .run();
}

// Prepares `sql` and binds `param` to ?1; used for single-parameter updates.
Status run_on(Conn& conn, const char* sql, std::string_view param) {
  auto stmt = conn.prepare(sql);
  if (!stmt.ok()) return std::move(stmt).take_error();
  return stmt->bind(1, param).run();
}

Status end_current_streak_on(Conn& conn, std::string_view end_date) {
  // Touches every row flagged current, so it also clears any duplicates of the current flag.
  return run_on(conn, "UPDATE streaks SET is_current = 0, end_date = ?1 WHERE is_current = 1", end_date);
}

Status extend_current_streak_on(Conn& conn, std::string_view date) {
  // Adds one day to the current streak and moves its end to `date` without checking that `date` is
  // adjacent.
  return run_on(conn, "UPDATE streaks SET end_date = ?1, length = length + 1 WHERE is_current = 1", date);
}

// Whether a check-in on `date` continues `streak` (it ended the day before or
// on that day).
bool continues(const Streak& streak, std::string_view date, std::string_view yesterday) {
  // A streak without an end date never continues.
  return streak.end_date && (*streak.end_date == yesterday || *streak.end_date == date);
}

// Three outcomes: the current streak already ends on `date`; it ended yesterday and grows by one;
// or it is closed and a new streak of length 1 starts. With length 4 ending yesterday, the saved
// streak has length 5 and `date` as its end.
Result<std::int32_t> update_streak_on_check_in_on(Conn& conn, std::string_view date) {
  auto current = get_current_streak_on(conn);
  if (!current.ok()) return std::move(current).take_error();
  if (*current) {
    auto parsed = parse_date(date);
    if (!parsed.ok()) return std::move(parsed).take_error();
    const std::string yesterday = yesterday_of(*parsed);
    Streak s = **current;
    // A streak that already counts `date` keeps its length.
    if (s.end_date && *s.end_date == date) return s.length;
    if (continues(s, date, yesterday)) {
      s.length += 1;
      s.end_date = std::string(date);
      DW_TRY(save_streak_on(conn, s));
      return s.length;
    }
    // A streak that cannot continue is closed at its own end date, or at `date` when it has none,
    // before the fresh streak is inserted.
    DW_TRY(end_current_streak_on(conn, s.end_date ? std::string_view(*s.end_date) : date));
  }
  // The new streak starts and ends on `date`, is marked current, and has no rewards claimed.
  Streak fresh{new_uuid_v4(), std::string(date), std::string(date), 1, true, {}};
  DW_TRY(save_streak_on(conn, fresh));
  return 1;
}

// ---- Shields ------------------------------------------------------------------

ProtectionShields get_protection_shields_on(Conn& conn) {
  // Unlike the other readers, any failure (prepare, step, missing row or an unreadable column)
  // yields a default-built value instead of an error.
  ProtectionShields defaults;
  auto stmt = conn.prepare("SELECT total, max_hold, updated_at FROM protection_shields WHERE id = 'main'");
  if (!stmt.ok()) return defaults;
  auto more = stmt->step();
  if (!more.ok() || !*more) return defaults;
  auto total = row_small_int(*stmt, 0);
  auto max_hold = row_small_int(*stmt, 1);
  auto updated = row_text(*stmt, 2);
  if (!total.ok() || !max_hold.ok() || !updated.ok()) return defaults;
  return ProtectionShields{*total, *max_hold, {}, *updated};
}

// One integer of the shields row, or `fallback` when it cannot be read.
std::int32_t shield_value(Conn& conn, const char* sql, std::int32_t fallback) {
  auto stmt = conn.prepare(sql);
  if (!stmt.ok()) return fallback;
  auto more = stmt->step();
  if (!more.ok() || !*more) return fallback;
  auto v = row_small_int(*stmt, 0);
  return v.ok() ? *v : fallback;
}

Result<bool> award_protection_shield_on(Conn& conn, SysTime now) {
  std::int32_t total = shield_value(conn, "SELECT total FROM protection_shields WHERE id = 'main'", 0);
  std::int32_t max_hold = shield_value(conn, "SELECT max_hold FROM protection_shields WHERE id = 'main'", 2);
  // Refuses when the holding is full. It returns false without writing, which callers report as no
  // shield earned.
  if (total >= max_hold) return false;
  DW_TRY(run_on(conn, "UPDATE protection_shields SET total = total + 1, updated_at = ?1 WHERE id = 'main'",
                timestamp_stored_text(now)));
  return true;
}

// Spends a shield; the caller holds a transaction around it.
Result<bool> use_protection_shield_on(Conn& conn, std::string_view date, SysTime now) {
  // A missing row, an unreadable total or a total of zero returns false with nothing written. A
  // failed prepare is also reported as false, not as an error.
  auto stmt = conn.prepare("SELECT total FROM protection_shields WHERE id = 'main'");
  if (!stmt.ok()) return false;
  auto more = stmt->step();
  if (!more.ok() || !*more) return false;
  auto total = row_int(*stmt, 0);
  if (!total.ok() || *total <= 0) return false;
  const std::string now_text = timestamp_stored_text(now);
  // The decrement and the usage row must land together, which is why the caller wraps this in a
  // transaction.
  DW_TRY(run_on(conn, "UPDATE protection_shields SET total = total - 1, updated_at = ?1 WHERE id = 'main'", now_text));
  // INSERT OR REPLACE keeps one usage row per date; spending again on the same date replaces its
  // used_at.
  auto ins = conn.prepare("INSERT OR REPLACE INTO shield_usage (date, used_at) VALUES (?1, ?2)");
  if (!ins.ok()) return std::move(ins).take_error();
  DW_TRY(ins->bind_all(date, now_text).run());
  return true;
}

// ---- Levels and ledger -----------------------------------------------------------

Status save_user_level_on(Conn& conn, const UserLevel& l) {
  // The level is a single row with id 'main', created by the first save and replaced by later
  // ones.
  auto stmt = conn.prepare(
      "INSERT INTO user_level (id, total_points, current_level, points_to_next, updated_at) "
      "VALUES ('main', ?1, ?2, ?3, ?4) ON CONFLICT(id) DO UPDATE SET total_points = excluded.total_points, "
      "current_level = excluded.current_level, points_to_next = excluded.points_to_next, "
      "updated_at = excluded.updated_at");
  if (!stmt.ok()) return std::move(stmt).take_error();
  return stmt->bind_all(l.total_points, l.current_level, l.points_to_next, timestamp_stored_text(l.updated_at)).run();
}

std::int64_t saturating_add(std::int64_t a, std::int64_t b) {
  std::int64_t out;
  // On overflow the result clamps to the bound in the direction of `b`: INT64_MAX + 1 gives
  // INT64_MAX, and a large negative `b` gives INT64_MIN.
  if (__builtin_add_overflow(a, b, &out))
    return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
  return out;
}

// Runs `body` in one transaction on a connection that is not in one yet.
template <class F>
auto in_transaction(Conn& conn, F&& body) -> decltype(body(conn)) {
  // The body receives the connection it runs on.
  return with_transaction(conn, std::forward<F>(body));
}

}  // namespace

// ---- Public operations -------------------------------------------------------------

Result<std::optional<CheckIn>> get_check_in(Database& db, std::string_view date) {
  // Each public wrapper holds the database lock for the whole call, so its statements do not
  // interleave with other callers.
  auto g = db.lock();
  return get_check_in_on(g.conn(), date);
}

Status save_check_in(Database& db, const CheckIn& check_in) {
  auto g = db.lock();
  return save_check_in_on(g.conn(), check_in);
}

Result<std::vector<CheckIn>> get_month_check_ins(Database& db, std::int32_t year, std::uint32_t month) {
  // The bounds are computed before taking the lock, since they need no database access.
  auto [start, end] = month_bounds(year, month);
  auto g = db.lock();
  auto stmt =
      g->prepare(fmt::format("SELECT {}, rowid FROM check_ins WHERE date >= ?1 AND date < ?2 ORDER BY date ASC",
                             kCheckInColumns));
  if (!stmt.ok()) return std::move(stmt).take_error();
  stmt->bind_all(start, end);
  return collect_rows(*stmt, map_check_in_row, RowSource("check_ins", RowidColumn{kCheckInRowid}));
}

Result<CheckInStats> get_check_in_stats(Database& db, SysTime now) {
  const std::string today = local_date_text(now);
  auto g = db.lock();
  Conn& conn = g.conn();
  CheckInStats stats;
  auto current = get_current_streak_on(conn);
  if (!current.ok()) return std::move(current).take_error();
  // No current streak counts as 0, which also drives the next-milestone lookup below.
  stats.current_streak = *current ? (*current)->length : 0;
  // The two counters fail the statistics like every other read: a broken
  // query must not show as no streak or no check-ins.
  auto count = [&](const char* sql) -> Result<std::int32_t> {
    auto stmt = conn.prepare(sql);
    if (!stmt.ok()) return std::move(stmt).take_error();
    auto more = stmt->step();
    if (!more.ok()) return std::move(more).take_error();
    if (!*more) return 0;
    return row_small_int(*stmt, 0);
  };
  // COALESCE turns the NULL of MAX over an empty table into 0.
  DW_READ(stats.longest_streak, count("SELECT COALESCE(MAX(length), 0) FROM streaks"));
  // Only valid check-ins count toward the total.
  DW_READ(stats.total_check_ins, count("SELECT COUNT(*) FROM check_ins WHERE is_valid = 1"));
  auto today_row = get_check_in_on(conn, today);
  if (!today_row.ok()) return std::move(today_row).take_error();
  // A row for today counts only if it is valid.
  stats.today_checked_in = *today_row && (*today_row)->is_valid;
  auto recent = conn.prepare(fmt::format("SELECT {}, rowid FROM check_ins ORDER BY date DESC", kCheckInColumns));
  if (!recent.ok()) return std::move(recent).take_error();
  DW_READ(stats.recent_check_ins,
          collect_rows(*recent, map_check_in_row, RowSource("check_ins", RowidColumn{kCheckInRowid}), 7));
  // Shields are read by the tolerant reader, so a failure here shows as the default total, not as
  // an error.
  stats.protection_shields = get_protection_shields_on(conn).total;
  if (auto next = next_streak_milestone(stats.current_streak))
    stats.next_milestone = NextMilestone{next->days, next->reward, next->days - stats.current_streak};
  return stats;
}

// Scores today's focus and records the check-in. The outcome is not_qualified, already_checked_in,
// success for a new day, or upgraded when a better tier replaces a valid one.
Result<CheckInResult> process_daily_check_in(Database& db, SysTime now) {
  const std::string today = local_date_text(now);
  auto today_date = parse_date(today);
  if (!today_date.ok()) return fail("日期解析失败", today_date.error());
  const std::string yesterday = yesterday_of(*today_date);

  auto g = db.lock();
  Conn& conn = g.conn();
  // Every write of one call lands together: a failure part-way leaves the day
  // as it was, so the next call does the whole check-in again instead of
  // finding a valid row without its streak day or points.
  if (auto st = conn.exec("BEGIN IMMEDIATE"); !st.ok()) return fail("保存打卡记录失败", st.error());
  auto body = [&]() -> Result<CheckInResult> {
    auto stored = get_check_in_on(conn, today);
    if (!stored.ok()) return fail("获取打卡记录失败", stored.error());
    auto figures = day_figures(conn, today);
    if (!figures.ok()) return fail("获取日汇总失败", figures.error());
    const std::int64_t f = figures->focus_sec;
    const std::int64_t a = figures->active_sec;
    // Returns before any write. The empty transaction is still committed below.
    if (f < CHECK_IN_MIN_FOCUS_SEC) return CheckInResult{"not_qualified"};

    const double e = figures->efficiency_ratio();
    const CheckInTier tier = check_in_tier_for(f, e);
    const std::int32_t base = check_in_base_points(tier);
    const std::optional<CheckIn>& row = *stored;
    // An invalid stored row is treated as no check-in, so the day is scored as new.
    const bool is_new = !row || !row->is_valid;
    // Equal or lower base points mean no upgrade. A valid row without a tier skips this test and
    // goes down the upgrade path.
    if (!is_new && row->tier && check_in_base_points(*row->tier) >= base) {
      CheckInResult r{"already_checked_in"};
      r.check_in = *row;
      return r;
    }

    auto streak = get_current_streak_on(conn);
    if (!streak.ok()) return fail("获取连续打卡失败", streak.error());
    // A new check-in continues the current streak only when it ended
    // yesterday or today; after a gap it starts again at 1, and the
    // multiplier, milestone and shield follow the streak it really extends.
    // A streak that already ends today counts today already: it keeps its
    // length, and its milestone and shield were earned with that day.
    std::int32_t n = 1;
    bool adds_day = is_new;
    if (*streak) {
      // An upgrade, or a streak already ending today, reuses the stored length, so no streak day,
      // milestone or shield is added twice.
      if (!is_new || (*streak)->end_date == today) {
        n = (*streak)->length;
        adds_day = false;
      } else if (continues(**streak, today, yesterday)) {
        n = (*streak)->length + 1;
      }
    }
    const double multiplier = streak_multiplier(n);
    const std::int32_t p = check_in_points(base, multiplier);

    std::int32_t row_total = p;
    std::int32_t ledger_points = p;  // the check-in (or upgrade) entry
    std::optional<std::int32_t> reward;
    if (is_new) {
      // A reward is paid only on a new day that also adds a streak day, and only when `n` equals a
      // milestone exactly.
      if (adds_day) reward = milestone_reward(n);
      row_total = p + reward.value_or(0);
    } else {
      // The stored total holds the day's check-in points and, on a milestone
      // day, the milestone reward. The upgrade pays the difference of the
      // check-in points and keeps the reward in the row.
      std::int32_t old_points = row->total_points.value_or(0);
      std::int32_t kept_reward = 0;
      if (row->base_points && row->bonus_multiplier) {
        // The old check-in points are recomputed from the stored base and multiplier; whatever the
        // stored total holds beyond them is taken as the kept reward. If either value is missing,
        // the whole stored total counts as old points and no reward is kept.
        old_points = check_in_points(*row->base_points, *row->bonus_multiplier);
        kept_reward = std::max(0, row->total_points.value_or(0) - old_points);
      }
      row_total = p + kept_reward;
      // Clamped at zero so the ledger never takes points back. For example, stored base 15 at 1.0
      // with total 15, upgraded to base 30 at 1.0: p is 30, the ledger gains 15 and the row total
      // becomes 30.
      ledger_points = std::max(0, p - old_points);
    }

    CheckIn c;
    c.date = today;
    c.active_sec = a;
    c.focus_sec = f;
    c.efficiency = e;
    c.is_valid = true;
    c.is_makeup = false;
    c.created_at = now;
    c.tier = tier;
    c.base_points = base;
    c.bonus_multiplier = multiplier;
    c.total_points = row_total;
    // The row is saved before the streak and ledger updates. All of them share the transaction, so
    // a later failure rolls this save back as well.
    if (auto st = save_check_in_on(conn, c); !st.ok()) return fail("保存打卡记录失败", st.error());

    CheckInResult r{is_new ? "success" : "upgraded"};
    // On an upgrade the streak is left alone and reports the length used for scoring.
    r.new_streak = n;
    if (is_new) {
      // The stored streak decides the reported length, which for a new day matches `n` when the
      // streak continued or restarted.
      auto length = update_streak_on_check_in_on(conn, today);
      if (!length.ok()) return fail("更新连续记录失败", length.error());
      r.new_streak = *length;
    }
    // An upgrade that pays nothing (ledger_points 0) writes no ledger entry.
    if (ledger_points > 0) {
      std::string description = is_new ? fmt::format("{} Check-in", check_in_tier_label(tier))
                                       : fmt::format("{} Check-in Upgrade", check_in_tier_label(tier));
      auto added = add_points_on(conn, PointSource::check_in, ledger_points, description, now);
      if (!added.ok()) return fail("添加积分失败", added.error());
    }
    if (reward) {
      // The milestone reward is a separate ledger entry from the check-in points, while the row
      // total holds both.
      auto added = add_points_on(conn, PointSource::streak_bonus, *reward, fmt::format("{}-Day Streak Milestone", n), now);
      if (!added.ok()) return fail("添加里程碑奖励失败", added.error());
    }
    r.shield_earned = false;
    // Every seventh streak day earns a shield, but only on a call that actually adds the day; a
    // full holding reports false.
    if (adds_day && n >= 1 && n % 7 == 0) {
      auto awarded = award_protection_shield_on(conn, now);
      if (!awarded.ok()) return fail("添加保护卡失败", awarded.error());
      r.shield_earned = *awarded;
    }
    r.check_in = std::move(c);
    // A new day reports check-in points plus any reward; an upgrade reports only the difference it
    // paid.
    r.points_earned = is_new ? row_total : ledger_points;
    r.milestone_reward = reward;
    return r;
  };
  auto result = body();
  if (!result.ok()) {
    (void)conn.exec("ROLLBACK");
    return result;
  }
  if (auto st = conn.exec("COMMIT"); !st.ok()) {
    (void)conn.exec("ROLLBACK");
    return fail("保存打卡记录失败", st.error());
  }
  return result;
}

Result<std::optional<Streak>> get_current_streak_on(Conn& conn) {
  auto stmt = conn.prepare(
      "SELECT streak_id, start_date, end_date, length, is_current, rewards_claimed FROM streaks "
      "WHERE is_current = 1 LIMIT 1");
  if (!stmt.ok()) return std::move(stmt).take_error();
  auto more = stmt->step();
  if (!more.ok()) return std::move(more).take_error();
  // No current streak is an empty optional, not an error.
  if (!*more) return std::optional<Streak>();
  auto s = map_streak_row(*stmt);
  if (!s.ok()) return std::move(s).take_error();
  return std::optional<Streak>(std::move(*s));
}

Result<std::optional<Streak>> get_current_streak(Database& db) {
  auto g = db.lock();
  return get_current_streak_on(g.conn());
}

Status save_streak(Database& db, const Streak& streak) {
  auto g = db.lock();
  return save_streak_on(g.conn(), streak);
}

Status end_current_streak(Database& db, std::string_view end_date) {
  auto g = db.lock();
  return end_current_streak_on(g.conn(), end_date);
}

Status extend_current_streak(Database& db, std::string_view date) {
  auto g = db.lock();
  return extend_current_streak_on(g.conn(), date);
}

Result<std::int32_t> update_streak_on_check_in(Database& db, std::string_view date) {
  auto g = db.lock();
  // The transaction keeps the close of an old streak and the insert of a new one together.
  return in_transaction(g.conn(), [&](Conn& conn) { return update_streak_on_check_in_on(conn, date); });
}

ProtectionShields get_protection_shields(Database& db) {
  auto g = db.lock();
  return get_protection_shields_on(g.conn());
}

Result<bool> award_protection_shield(Database& db, SysTime now) {
  auto g = db.lock();
  return award_protection_shield_on(g.conn(), now);
}

Result<bool> use_protection_shield(Database& db, std::string_view date, SysTime now) {
  auto g = db.lock();
  // The transaction keeps the shield decrement and its usage row together.
  return in_transaction(g.conn(), [&](Conn& conn) { return use_protection_shield_on(conn, date, now); });
}

Result<std::vector<std::string>> get_shield_usage(Database& db, std::int32_t year, std::uint32_t month) {
  auto [start, end] = month_bounds(year, month);
  auto g = db.lock();
  // The rowid at index 1 lets collect_rows name a row it leaves out; only the date text at index 0
  // is returned.
  auto stmt = g->prepare("SELECT date, rowid FROM shield_usage WHERE date >= ?1 AND date < ?2 ORDER BY date");
  if (!stmt.ok()) return std::move(stmt).take_error();
  stmt->bind_all(start, end);
  return collect_rows(*stmt, [](const Stmt& row) { return row_text(row, 0); },
                      RowSource("shield_usage", RowidColumn{1}));
}

// Returns "active", "protected" or "broken" for the current streak as seen from today's local
// date.
Result<std::string> check_streak_break(Database& db, SysTime now) {
  const Date today_date = local_date(now);
  const std::string today = date_text(today_date);
  const std::string yesterday = yesterday_of(today_date);
  auto g = db.lock();
  // The shield, its usage row and the streak day land together.
  auto result = in_transaction(g.conn(), [&](Conn& conn) -> Result<std::string> {
    auto current = get_current_streak_on(conn);
    if (!current.ok()) return std::move(current).take_error();
    // No streak, no end date, or an end date of today or yesterday means nothing was missed.
    if (!*current || !(*current)->end_date || *(*current)->end_date == today || *(*current)->end_date == yesterday)
      return std::string("active");
    if (get_protection_shields_on(conn).total >= 1) {
      // The shield is dated yesterday, the missed day. The returned flag is not checked before
      // extending the streak.
      auto used = use_protection_shield_on(conn, yesterday, now);
      if (!used.ok()) return std::move(used).take_error();
      // Moves the end date to yesterday and adds one to the length, whatever the size of the gap,
      // so a check-in today then continues the streak.
      DW_TRY(extend_current_streak_on(conn, yesterday));
      return std::string("protected");
    }
    // Without a shield, the streak is closed at its own last day and stays in the table for the
    // longest-streak count.
    DW_TRY(end_current_streak_on(conn, *(*current)->end_date));
    return std::string("broken");
  });
  if (!result.ok()) return fail("检查断签失败", result.error());
  return result;
}

Result<UserLevel> get_user_level_on(Conn& conn, SysTime now) {
  // Reading can write: a missing row is created with default values before returning.
  auto stmt = conn.prepare("SELECT total_points, current_level, points_to_next, updated_at FROM user_level WHERE id = 'main'");
  if (!stmt.ok()) return std::move(stmt).take_error();
  auto more = stmt->step();
  if (!more.ok()) return std::move(more).take_error();
  UserLevel l;
  if (!*more) {
    // Defaults are total 0, level 1 and 100 points to the next level.
    l = UserLevel{0, 1, 100, now};
    DW_TRY(save_user_level_on(conn, l));
    return l;
  }
  std::string updated;
  DW_READ(l.total_points, row_int(*stmt, 0));
  DW_READ(l.current_level, row_small_int(*stmt, 1));
  DW_READ(l.points_to_next, row_int(*stmt, 2));
  DW_READ(updated, row_text(*stmt, 3));
  // An unreadable stored time is replaced by `now` instead of failing the read.
  l.updated_at = parse_stored_timestamp_or(updated, now);
  return l;
}

Result<UserLevel> add_points_on(Conn& conn, PointSource source, std::int64_t points, std::string_view description,
                                SysTime now) {
  auto stmt = conn.prepare(
      "INSERT INTO point_logs (log_id, source, points, description, created_at) VALUES (?1, ?2, ?3, ?4, ?5)");
  if (!stmt.ok()) return std::move(stmt).take_error();
  // The ledger row goes in first, then the total is recomputed from the stored level row, so
  // callers need a transaction to keep the two consistent.
  DW_TRY(stmt->bind_all(new_uuid_v4(), enum_name(source), points, description, timestamp_stored_text(now)).run());
  auto level = get_user_level_on(conn, now);
  if (!level.ok()) return std::move(level).take_error();
  // Saturating, so huge or negative point values clamp instead of overflowing. Level and distance
  // are then derived from the new total alone.
  const std::int64_t total = saturating_add(level->total_points, points);
  const LevelStanding standing = level_for_total(total);
  UserLevel next{total, standing.level, standing.points_to_next, now};
  DW_TRY(save_user_level_on(conn, next));
  return next;
}

Result<UserLevel> add_points(Database& db, PointSource source, std::int64_t points, std::string_view description,
                             SysTime now) {
  auto g = db.lock();
  // The ledger row and the total it raises land together.
  return in_transaction(g.conn(), [&](Conn& conn) { return add_points_on(conn, source, points, description, now); });
}

Result<UserLevel> get_user_level(Database& db, SysTime now) {
  auto g = db.lock();
  return get_user_level_on(g.conn(), now);
}

Status save_user_level(Database& db, const UserLevel& level) {
  auto g = db.lock();
  return save_user_level_on(g.conn(), level);
}

Result<std::vector<PointLog>> get_recent_point_logs(Database& db, std::uint64_t limit, SysTime now) {
  auto g = db.lock();
  auto stmt =
      g->prepare(
          "SELECT log_id, source, points, description, created_at, rowid FROM point_logs ORDER BY created_at DESC");
  if (!stmt.ok()) return std::move(stmt).take_error();
  return collect_rows(
      *stmt,
      [now](const Stmt& row) -> Result<PointLog> {
        PointLog p;
        std::string source, created;
        DW_READ(p.log_id, row_text(row, 0));
        DW_READ(source, row_text(row, 1));
        // An unrecognised source name is left to stored_enum_by_name rather than failing the row.
        p.source = stored_enum_by_name<PointSource>(source);
        DW_READ(p.points, row_int(row, 2));
        DW_READ(p.description, row_opt_text(row, 3));
        DW_READ(created, row_text(row, 4));
        // As with the level row, an unreadable time falls back to `now`.
        p.created_at = parse_stored_timestamp_or(created, now);
        return p;
      },
      RowSource("point_logs", RowidColumn{5}), limit);
}

}  // namespace dw
