/*
 * Checks the spans and lengths of command arguments after the record readers have parsed them.
 * Each read_*_arg function runs its reader first and returns a reader error unchanged. It then
 * passes the parsed fields through one Fields collector, which keeps only the first refusal and
 * skips every check after it. Fields::result swaps a successful read for that refusal, so the
 * message always names the first failing field in the order the function checks them.
 */
#include "commands/argument_checks.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "commands/command.h"
#include "core/time.h"
#include "database/gamification.h"
#include "records/reader.h"

namespace dw {
namespace {

// The first refusal among the checks of one record.
class Fields {
 public:
  // Length is counted with char_count, not in bytes. A required value made only of space, tab,
  // newline, vertical tab, form feed or carriage return is refused as blank. An empty one is
  // refused too, because all_of holds on no characters.
  void text(std::string_view field, const std::string& v, std::size_t max_chars, bool required = false) {
    if (refusal_) return;
    const std::size_t n = char_count(v);
    if (n > max_chars) {
      refuse(fmt::format("invalid length {}, expected `{}` of at most {} characters", n, field, max_chars));
    } else if (required && std::all_of(v.begin(), v.end(), [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); })) {
      refuse(fmt::format("invalid value: {}, expected a non-blank `{}`", describe_json(Json(v)), field));
    }
  }
  // An absent value passes. A present one gets the length check only, never the blank rule.
  void text(std::string_view field, const std::optional<std::string>& v, std::size_t max_chars) {
    if (v) text(field, *v, max_chars);
  }
  // Signed and unsigned spans have separate methods, so an unsigned setting is compared without
  // conversion. The unit is appended right after hi, so it carries its own leading space.
  void integer(std::string_view field, std::int64_t v, std::int64_t lo, std::int64_t hi, std::string_view unit) {
    if (refusal_ || (v >= lo && v <= hi)) return;
    refuse(fmt::format("invalid value: integer `{}`, expected `{}` from {} to {}{}", v, field, lo, hi, unit));
  }
  void count(std::string_view field, std::uint64_t v, std::uint64_t lo, std::uint64_t hi, std::string_view unit) {
    if (refusal_ || (v >= lo && v <= hi)) return;
    refuse(fmt::format("invalid value: integer `{}`, expected `{}` from {} to {}{}", v, field, lo, hi, unit));
  }
  // A NaN fails both comparisons and is refused here.
  void number(std::string_view field, double v, double lo, double hi, std::string_view unit) {
    if (refusal_ || (v >= lo && v <= hi)) return;
    refuse(fmt::format("invalid value: floating point `{}`, expected `{}` from {} to {}{}", describe_f64(v), field,
                       describe_f64(lo), describe_f64(hi), unit));
  }
  // The message gives the span and spelling that is_stored_date enforces.
  void date(std::string_view field, const std::string& v) {
    if (refusal_ || is_stored_date(v)) return;
    refuse(fmt::format("invalid value: {}, expected `{}` as a date from 1970-01-01 to 9999-12-31 written YYYY-MM-DD",
                       describe_json(Json(v)), field));
  }
  // The message is built by the caller even when it goes unused, because an earlier refusal or a
  // holding condition drops it.
  void rule(bool holds, std::string message) {
    if (!refusal_ && !holds) refuse(std::move(message));
  }

  // A reader failure passes through untouched. Otherwise a refusal, if there is one, replaces the
  // parsed value.
  template <class R>
  Result<R> result(Result<R> read) {
    if (!read.ok() || !refusal_) return read;
    return err(*refusal_);
  }

 private:
  void refuse(std::string message) { refusal_ = std::move(message); }
  std::optional<std::string> refusal_;
};

// Productivity scores run from -1 (distracting; a rule at -1 blocks) to 1.
constexpr double kScoreLo = -1.0, kScoreHi = 1.0;
// A goal or progress target of seconds fits in one day; efficiency targets are whole percents.
constexpr std::int64_t kDaySeconds = 86400;
// Every day from 1970-01-01 to 9999-12-31: no streak of stored dates is longer.
constexpr std::int64_t kLongestStreak = 2932897;
// The settings' lists are typed in by hand, one entry at a time.
constexpr std::size_t kListItems = 1000;

// A colour every page draws: "#" and three, four, six or eight hexadecimal
// digits (#rgb, #rgba, #rrggbb, #rrggbbaa).
bool is_hex_colour(std::string_view v) {
  // For example, "#1a2b" has four digits and passes, while "#12345" has five and fails.
  const std::size_t digits = v.size() - 1;
  return !v.empty() && v[0] == '#' && (digits == 3 || digits == 4 || digits == 6 || digits == 8) &&
         std::all_of(v.begin() + 1, v.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

// The list length is checked before its items. Each item is capped at kShortText characters.
void text_list(Fields& f, std::string_view field, const std::vector<std::string>& items) {
  f.rule(items.size() <= kListItems,
         fmt::format("invalid length {}, expected `{}` of at most {} texts", items.size(), field, kListItems));
  for (const auto& item : items) f.text(field, item, kShortText);
}

}  // namespace

// The round trip through date_text accepts only the exact spelling date_text writes, within years
// 1970 to 9999.
bool is_stored_date(std::string_view text) {
  auto d = parse_date(text);
  if (!d.ok()) return false;
  const int year = static_cast<int>(d->year());
  return year >= 1970 && year <= 9999 && date_text(*d) == text;
}

Result<Settings> read_settings_arg(const Json& v) {
  auto s = read_settings(v);
  if (!s.ok()) return s;
  Fields f;
  // The lists come before the numeric settings, so an overlong list is reported first.
  text_list(f, "blacklistedApps", s->blacklisted_apps);
  text_list(f, "blacklistedDomains", s->blacklisted_domains);
  f.count("idleThresholdSeconds", s->idle_threshold_seconds, kIdleThresholdMinSecs, kIdleThresholdMaxSecs, " seconds");
  f.count("sampleIntervalMs", s->sample_interval_ms, kSampleIntervalMinMs, kSampleIntervalMaxMs, " milliseconds");
  return f.result(std::move(s));
}

Result<Rule> read_rule_arg(const Json& v) {
  auto r = read_rule(v);
  if (!r.ok()) return r;
  Fields f;
  f.text("ruleId", r->rule_id, kShortText, true);
  // An empty pattern would match every application.
  f.text("pattern", r->pattern, kShortText, true);
  f.text("categoryId", r->category_id, kShortText);
  f.number("productivityScore", r->productivity_score, kScoreLo, kScoreHi, "");
  return f.result(std::move(r));
}

Result<Category> read_category_arg(const Json& v) {
  auto c = read_category(v);
  if (!c.ok()) return c;
  Fields f;
  f.text("categoryId", c->category_id, kShortText, true);
  f.text("name", c->name, kShortText, true);
  // The colour has no length check of its own. The hex rule already limits it to at most nine
  // characters.
  f.rule(is_hex_colour(c->color),
         fmt::format("invalid value: {}, expected `color` as \"#\" and 3, 4, 6 or 8 hexadecimal digits",
                     describe_json(Json(c->color))));
  f.number("scoreDefault", c->score_default, kScoreLo, kScoreHi, "");
  f.text("icon", c->icon, kShortText);
  f.text("description", c->description, kLongText);
  return f.result(std::move(c));
}

Result<Goal> read_goal_arg(const Json& v) {
  auto g = read_goal(v);
  if (!g.ok()) return g;
  Fields f;
  f.text("goalId", g->goal_id, kShortText, true);
  // The name is the user's own text; an empty one is stored as it comes.
  f.text("name", g->name, kShortText);
  // A target of 0 is a goal too: a limit of 0 ("none of this today") is met
  // while the day holds none, any other goal of 0 from the day's start.
  if (g->goal_type == GoalType::efficiency) {
    // Efficiency goals take whole percents from 0 to 100. Every other goal type is bounded by the
    // seconds of one day.
    f.integer("targetValue", g->target_value, 0, 100, " (percent)");
  } else {
    f.integer("targetValue", g->target_value, 0, kDaySeconds, " (seconds of a day)");
  }
  f.text("targetUnit", g->target_unit, kShortText);
  f.text("categoryId", g->category_id, kShortText);
  return f.result(std::move(g));
}

Result<GoalProgress> read_goal_progress_arg(const Json& v) {
  auto p = read_goal_progress(v);
  if (!p.ok()) return p;
  Fields f;
  f.text("id", p->id, kShortText);
  f.text("goalId", p->goal_id, kShortText, true);
  f.date("date", p->date);
  f.integer("currentValue", p->current_value, 0, kLargestExactCount, "");
  // One span covers both goal kinds, since 100 percent lies inside 0 to kDaySeconds.
  f.integer("targetValue", p->target_value, 0, kDaySeconds, " (seconds of a day, or percent)");
  return f.result(std::move(p));
}

Result<CheckIn> read_check_in_arg(const Json& v) {
  auto c = read_check_in(v);
  if (!c.ok()) return c;
  Fields f;
  f.date("date", c->date);
  f.integer("activeSec", c->active_sec, 0, kLargestExactCount, " seconds");
  f.integer("focusSec", c->focus_sec, 0, kLargestExactCount, " seconds");
  // Focus over active time. Focus counts an event once per matching rule, so
  // the ratio can pass 1, but never a hundredfold.
  f.number("efficiency", c->efficiency, 0.0, 100.0, "");
  // The check-in's own points: the best tier times the best multiplier, and
  // with it the largest milestone reward.
  const std::int32_t base_max = check_in_base_points(CheckInTier::perfect);
  const double multiplier_max = streak_multiplier(STREAK_MILESTONES.back().days);
  // Each optional point field is checked only when it is present.
  if (c->base_points) f.integer("basePoints", *c->base_points, 0, base_max, "");
  if (c->bonus_multiplier) f.number("bonusMultiplier", *c->bonus_multiplier, 1.0, multiplier_max, "");
  if (c->total_points)
    f.integer("totalPoints", *c->total_points, 0,
              check_in_points(base_max, multiplier_max) + STREAK_MILESTONES.back().reward, "");
  return f.result(std::move(c));
}

Result<Streak> read_streak_arg(const Json& v) {
  auto s = read_streak(v);
  if (!s.ok()) return s;
  Fields f;
  f.text("streakId", s->streak_id, kShortText, true);
  f.date("startDate", s->start_date);
  if (s->end_date) {
    f.date("endDate", *s->end_date);
    // Both dates have already passed the YYYY-MM-DD check, so comparing them as strings follows
    // calendar order. If either date failed, this rule is skipped.
    f.rule(*s->end_date >= s->start_date, fmt::format("invalid value: {}, expected `endDate` on or after `startDate`",
                                                      describe_json(Json(*s->end_date))));
  }
  f.integer("length", s->length, 0, kLongestStreak, " days");
  // Duplicates pass as long as the count stays within the number of milestones and each entry is a
  // milestone day.
  f.rule(s->rewards_claimed.size() <= STREAK_MILESTONES.size(),
         fmt::format("invalid length {}, expected `rewardsClaimed` of at most {} milestones", s->rewards_claimed.size(),
                     STREAK_MILESTONES.size()));
  // Joins the milestone days with ", " so the message can list the accepted values.
  std::string days_text;
  for (const auto& m : STREAK_MILESTONES) days_text += (days_text.empty() ? "" : ", ") + std::to_string(m.days);
  for (std::int32_t days : s->rewards_claimed) {
    const bool milestone = std::any_of(STREAK_MILESTONES.begin(), STREAK_MILESTONES.end(),
                                       [&](const StreakMilestone& m) { return m.days == days; });
    f.rule(milestone, fmt::format("invalid value: integer `{}`, expected `rewardsClaimed` of milestone days ({})", days,
                                  days_text));
  }
  return f.result(std::move(s));
}

Result<TrayLabels> read_tray_labels_arg(const Json& v) {
  auto t = read_tray_labels(v);
  if (!t.ok()) return t;
  Fields f;
  // Every tray label is optional in content and only capped at kShortText characters.
  f.text("focusLabel", t->focus_label, kShortText);
  f.text("focusRemaining", t->focus_remaining, kShortText);
  f.text("startFocus", t->start_focus, kShortText);
  f.text("notLoggedIn", t->not_logged_in, kShortText);
  f.text("showWindow", t->show_window, kShortText);
  f.text("quit", t->quit, kShortText);
  return f.result(std::move(t));
}

}  // namespace dw
