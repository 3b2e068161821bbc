// The closed name sets shared by records, arguments and stored columns. Each
// enumeration has lower_snake_case names in index order; the JSON form and the
// stored form are the name itself.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/json.h"
#include "core/result.h"

namespace dw {

enum class CheckInTier { basic, standard, quality, perfect };
enum class MatchType { process, domain, title };
enum class PointSource { check_in, goal_complete, achievement, streak_bonus, share };
enum class FocusStrictness { notify, steal_focus, overlay, minimize_other };
enum class GoalType { daily_focus, daily_active, category_limit, category_target, efficiency };
enum class ConditionType { cumulative, streak, single_day, threshold, first_time };
enum class AchievementCategory { beginner, intermediate, expert, hidden };

template <class E>
struct EnumNames;

#define DW_ENUM_NAMES(E, ...)                                                 \
  template <>                                                                 \
  struct EnumNames<E> {                                                       \
    static constexpr std::string_view type = #E;                              \
    static constexpr std::array<std::string_view, std::size({__VA_ARGS__})> names{__VA_ARGS__}; \
  }

DW_ENUM_NAMES(CheckInTier, "basic", "standard", "quality", "perfect");
DW_ENUM_NAMES(MatchType, "process", "domain", "title");
DW_ENUM_NAMES(PointSource, "check_in", "goal_complete", "achievement", "streak_bonus", "share");
DW_ENUM_NAMES(FocusStrictness, "notify", "steal_focus", "overlay", "minimize_other");
DW_ENUM_NAMES(GoalType, "daily_focus", "daily_active", "category_limit", "category_target", "efficiency");
DW_ENUM_NAMES(ConditionType, "cumulative", "streak", "single_day", "threshold", "first_time");
DW_ENUM_NAMES(AchievementCategory, "beginner", "intermediate", "expert", "hidden");

#undef DW_ENUM_NAMES

// Index-based workers behind the typed functions below.
Result<std::size_t> read_enum_index(const Json& v, std::span<const std::string_view> names);
std::optional<std::size_t> enum_index_by_name(std::string_view text, std::span<const std::string_view> names);
std::optional<std::size_t> enum_index_from_json_name(std::string_view stored,
                                                      std::span<const std::string_view> names);

template <class E>
std::string_view enum_name(E value) {
  return EnumNames<E>::names[static_cast<std::size_t>(value)];
}

template <class E>
Json enum_to_json(E value) {
  return Json(std::string(enum_name(value)));
}

// From a JSON value: a name string, or an object whose one key is the name
// and whose value is null. Messages: "invalid type: ..., expected string or
// map", "invalid value: map, expected map with a single key", "invalid type:
// ..., expected unit", "unknown variant `x`, expected one of `a`, `b`".
template <class E>
Result<E> read_enum(const Json& v) {
  auto r = read_enum_index(v, EnumNames<E>::names);
  if (!r) return std::move(r).take_error();
  return static_cast<E>(*r);
}

// Stored text compared directly with the names.
template <class E>
std::optional<E> enum_by_name(std::string_view text) {
  auto i = enum_index_by_name(text, EnumNames<E>::names);
  if (!i) return std::nullopt;
  return static_cast<E>(*i);
}

// Stored text wrapped in double quotes and read as a JSON name (so escapes in
// the text are decoded and white space inside the quotes is kept).
template <class E>
std::optional<E> enum_from_json_name(std::string_view stored) {
  auto i = enum_index_from_json_name(stored, EnumNames<E>::names);
  if (!i) return std::nullopt;
  return static_cast<E>(*i);
}

// Stored columns with their fallbacks: the first name of the enumeration when
// the text names no value. A stored tier is read as a JSON name; absent text,
// or text naming no tier, gives no tier.
template <class E>
E stored_enum_by_name(std::string_view text) {
  return enum_by_name<E>(text).value_or(static_cast<E>(0));
}
template <class E>
E stored_enum_from_json_name(std::string_view text) {
  return enum_from_json_name<E>(text).value_or(static_cast<E>(0));
}
std::optional<CheckInTier> parse_check_in_tier(std::optional<std::string_view> text);

}  // namespace dw
