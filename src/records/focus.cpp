/*
 * Converts focus rules, goals and daily goal progress to JSON objects, and reads goals and
 * progress back. Reading is table-driven. Each FieldReader row names a key, says whether it may be
 * missing, and gives a lambda that parses the value into one member; read_record walks the table
 * against a default-constructed record. Writing sets keys one by one in a fixed order.
 * write_goal_keys is shared so that a bare goal and a goal with progress emit the same ten keys in
 * the same order.
 */
#include "records/focus.h"

#include "records/reader.h"
#include "records/values.h"

namespace dw {
namespace {

using R = FieldUse;

// Row order matters because the tests show read_record also accepts a JSON array, taking its
// elements in this order, and rejects an array of the wrong length. Only categoryId may be
// missing; every other key must be present.
const FieldReader<Goal> kGoalFields[] = {
    {"goalId", R::required, [](Goal& g, const Json& v) { return assign(g.goal_id, read_text(v)); }},
    {"goalType", R::required, [](Goal& g, const Json& v) { return assign(g.goal_type, read_enum<GoalType>(v)); }},
    {"name", R::required, [](Goal& g, const Json& v) { return assign(g.name, read_text(v)); }},
    {"targetValue", R::required, [](Goal& g, const Json& v) { return assign(g.target_value, read_i64(v)); }},
    {"targetUnit", R::required, [](Goal& g, const Json& v) { return assign(g.target_unit, read_text(v)); }},
    {"categoryId", R::optional, [](Goal& g, const Json& v) { return assign(g.category_id, read_opt_text(v)); }},
    {"isLimit", R::required, [](Goal& g, const Json& v) { return assign(g.is_limit, read_bool(v)); }},
    {"enabled", R::required, [](Goal& g, const Json& v) { return assign(g.enabled, read_bool(v)); }},
    {"createdAt", R::required, [](Goal& g, const Json& v) { return assign(g.created_at, read_timestamp(v)); }},
    {"updatedAt", R::required, [](Goal& g, const Json& v) { return assign(g.updated_at, read_timestamp(v)); }},
};

// Both id and completedAt may be missing. completedAt accepts null or a timestamp through
// read_optional.
const FieldReader<GoalProgress> kGoalProgressFields[] = {
    {"id", R::optional, [](GoalProgress& p, const Json& v) { return assign(p.id, read_opt_text(v)); }},
    {"goalId", R::required, [](GoalProgress& p, const Json& v) { return assign(p.goal_id, read_text(v)); }},
    {"date", R::required, [](GoalProgress& p, const Json& v) { return assign(p.date, read_text(v)); }},
    {"currentValue", R::required, [](GoalProgress& p, const Json& v) { return assign(p.current_value, read_i64(v)); }},
    {"targetValue", R::required, [](GoalProgress& p, const Json& v) { return assign(p.target_value, read_i64(v)); }},
    {"completed", R::required, [](GoalProgress& p, const Json& v) { return assign(p.completed, read_bool(v)); }},
    {"completedAt", R::optional,
     [](GoalProgress& p, const Json& v) { return assign(p.completed_at, read_optional<Timestamp>(v, read_timestamp)); }},
};

void write_goal_keys(Json& j, const Goal& g) {
  j["goalId"] = g.goal_id;
  j["goalType"] = enum_to_json(g.goal_type);
  j["name"] = g.name;
  j["targetValue"] = g.target_value;
  j["targetUnit"] = g.target_unit;
  j["categoryId"] = json_opt_text(g.category_id);
  j["isLimit"] = g.is_limit;
  j["enabled"] = g.enabled;
  j["createdAt"] = json_timestamp(g.created_at);
  j["updatedAt"] = json_timestamp(g.updated_at);
}

}  // namespace

Json to_json(const FocusRule& r) {
  Json j = Json::object();
  j["ruleId"] = r.rule_id;
  j["pattern"] = r.pattern;
  j["matchType"] = r.match_type;
  j["isWhitelist"] = r.is_whitelist;
  return j;
}

Json to_json(const Goal& g) {
  Json j = Json::object();
  write_goal_keys(j, g);
  return j;
}

Result<Goal> read_goal(const Json& v) { return read_record<Goal>(v, "Goal", kGoalFields, Goal{}); }

Json to_json(const GoalProgress& p) {
  Json j = Json::object();
  // id is left out when empty, yet completedAt is always written, as null when absent.
  // read_goal_progress accepts both shapes because both rows are optional.
  if (p.id) j["id"] = *p.id;
  j["goalId"] = p.goal_id;
  j["date"] = p.date;
  j["currentValue"] = p.current_value;
  j["targetValue"] = p.target_value;
  j["completed"] = p.completed;
  j["completedAt"] = json_opt_timestamp(p.completed_at);
  return j;
}

Result<GoalProgress> read_goal_progress(const Json& v) {
  return read_record<GoalProgress>(v, "GoalProgress", kGoalProgressFields, GoalProgress{});
}

Json to_json(const GoalWithProgress& g) {
  Json j = Json::object();
  write_goal_keys(j, g.goal);
  // The goal's keys sit at the top level beside progress rather than being nested under their own
  // key.
  j["progress"] = g.progress ? to_json(*g.progress) : Json(nullptr);
  return j;
}

}  // namespace dw
