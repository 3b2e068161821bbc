#include "database/classification.h"

#include "database/attribution.h"

#include "database/row_reader.h"
#include "url_extractor/unicode.h"

namespace dw {

namespace {

Result<Category> read_category_row(const Stmt& s) {
  Category c;
  DW_READ(c.category_id, row_text(s, 0));
  DW_READ(c.name, row_text(s, 1));
  DW_READ(c.color, row_text(s, 2));
  DW_READ(c.score_default, row_real(s, 3));
  DW_READ(c.icon, row_opt_text(s, 4));
  DW_READ(c.description, row_opt_text(s, 5));
  DW_READ(c.is_custom, row_stored_flag(s, 6));
  DW_READ(c.sort_order, row_small_int(s, 7));
  return c;
}

Result<Rule> read_rule_row(const Stmt& s) {
  Rule r;
  DW_READ(r.rule_id, row_text(s, 0));
  std::string match;
  DW_READ(match, row_text(s, 1));
  r.match_type = stored_enum_by_name<MatchType>(match);
  DW_READ(r.pattern, row_text(s, 2));
  std::optional<std::string> cat;
  DW_READ(cat, row_opt_text(s, 3));
  r.category_id = cat.value_or("");
  DW_READ(r.productivity_score, row_real(s, 4));
  DW_READ(r.enabled, row_stored_flag(s, 5));
  return r;
}

// Lists leave out rows that do not map and stop quietly at a failed step.
template <class F>
auto lenient_list(Stmt& stmt, F&& map, std::string_view what) {
  using T = typename result_value<std::invoke_result_t<F&, const Stmt&>>::type;
  std::vector<T> out;
  while (true) {
    auto more = stmt.step();
    if (!more.ok() || !*more) return out;
    auto mapped = map(static_cast<const Stmt&>(stmt));
    if (mapped.ok()) {
      out.push_back(std::move(*mapped));
    } else {
      log_skipped_row(what, mapped.error());
    }
  }
}

std::optional<std::string> category_or_null(const std::string& id) {
  if (id.empty()) return std::nullopt;
  return id;
}

}  // namespace

Result<std::vector<Category>> get_categories(Database& db) {
  auto guard = db.lock();
  auto stmt = guard->prepare(
      "SELECT category_id, name, color, score_default, icon, description, is_custom, sort_order FROM categories "
      "ORDER BY sort_order, name");
  if (!stmt.ok()) return std::move(stmt).take_error();
  return lenient_list(*stmt, read_category_row, "category");
}

Status add_category(Database& db, const Category& c) {
  auto guard = db.lock();
  auto stmt = guard->prepare(
      "INSERT INTO categories (category_id, name, color, score_default, icon, description, is_custom, sort_order) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
  if (!stmt.ok()) return std::move(stmt).take_error();
  return stmt->bind_all(c.category_id, c.name, c.color, c.score_default, c.icon, c.description, c.is_custom,
                        static_cast<std::int64_t>(c.sort_order))
      .run();
}

Status update_category(Database& db, const Category& c) {
  auto guard = db.lock();
  auto stmt = guard->prepare(
      "UPDATE categories SET name = ?2, color = ?3, score_default = ?4, icon = ?5, description = ?6, sort_order = ?7 "
      "WHERE category_id = ?1");
  if (!stmt.ok()) return std::move(stmt).take_error();
  return stmt->bind_all(c.category_id, c.name, c.color, c.score_default, c.icon, c.description,
                        static_cast<std::int64_t>(c.sort_order))
      .run();
}

Status delete_category(Database& db, std::string_view category_id) {
  auto guard = db.lock();
  return with_transaction(guard.conn(), [&](Conn& conn) -> Status {
    auto move = conn.prepare("UPDATE user_app_categories SET category_id = ?2 WHERE category_id = ?1");
    if (!move.ok()) return std::move(move).take_error();
    DW_TRY(move->bind_all(category_id, kFallbackCategory).run());
    auto del = conn.prepare("DELETE FROM categories WHERE category_id = ?1 AND is_custom = 1");
    if (!del.ok()) return std::move(del).take_error();
    return del->bind_all(category_id).run();
  });
}

Result<std::vector<UserAppCategory>> get_user_app_categories(Database& db) {
  auto guard = db.lock();
  auto stmt = guard->prepare("SELECT app_id, category_id, custom_name FROM user_app_categories");
  if (!stmt.ok()) return std::move(stmt).take_error();
  return lenient_list(
      *stmt,
      [](const Stmt& s) -> Result<UserAppCategory> {
        UserAppCategory u;
        DW_READ(u.app_id, row_text(s, 0));
        DW_READ(u.category_id, row_text(s, 1));
        DW_READ(u.custom_name, row_opt_text(s, 2));
        return u;
      },
      "app category");
}

Status set_app_category(Database& db, std::string_view app_id, std::string_view category_id,
                        const std::optional<std::string>& custom_name, std::string_view now_text) {
  auto guard = db.lock();
  auto stmt = guard->prepare(
      "INSERT INTO user_app_categories (app_id, category_id, custom_name, created_at, updated_at) "
      "VALUES (?1, ?2, ?3, ?4, ?4) ON CONFLICT(app_id) DO UPDATE SET category_id = excluded.category_id, "
      "custom_name = excluded.custom_name, updated_at = excluded.updated_at");
  if (!stmt.ok()) return std::move(stmt).take_error();
  return stmt->bind_all(app_id, category_id, custom_name, now_text).run();
}

Result<std::vector<DetectedApp>> get_detected_apps(Database& db) {
  auto guard = db.lock();
  // The same attribution as the reports, so the two views always agree; an
  // application that no pin or rule places is named "other" here.
  auto inputs = load_attribution_inputs(guard.conn());
  if (!inputs.ok()) return std::move(inputs).take_error();
  // The totals of applications whose stored row a write dropped (or that
  // never had one) are summed from their events first, under the same hold.
  if (auto fill = guard->exec(
          "INSERT INTO app_totals (app_id, total_sec, last_end) "
          "SELECT a.app_id, COALESCE(SUM(strftime('%s', e.ts_end) - strftime('%s', e.ts_start)), 0), MAX(e.ts_end) "
          "FROM apps a LEFT JOIN activity_events e ON a.app_id = e.app_id "
          "WHERE a.app_id NOT IN (SELECT app_id FROM app_totals) GROUP BY a.app_id");
      !fill.ok())
    return std::move(fill).take_error();
  auto stmt = guard->prepare(
      "SELECT a.app_id, a.process_name, a.display_name, a.icon_path, '' AS category_id, "
      "COALESCE(t.total_sec, 0) AS total_time, t.last_end AS last_used "
      "FROM apps a LEFT JOIN app_totals t ON a.app_id = t.app_id ORDER BY total_time DESC");
  if (!stmt.ok()) return std::move(stmt).take_error();
  return lenient_list(
      *stmt,
      [&](const Stmt& s) -> Result<DetectedApp> {
        DetectedApp d;
        DW_READ(d.app_id, row_text(s, 0));
        DW_READ(d.process_name, row_text(s, 1));
        DW_READ(d.display_name, row_text(s, 2));
        DW_READ(d.icon_path, row_opt_text(s, 3));
        d.category_id = attribute_app(*inputs, d.app_id, d.process_name, d.display_name, kDetectedUncategorised);
        std::int64_t total = 0;
        DW_READ(total, row_int(s, 5));
        d.total_time_sec = total > 0 ? static_cast<std::uint64_t>(total) : 0;
        std::optional<std::string> last;
        DW_READ(last, row_opt_text(s, 6));
        if (last) d.last_used = parse_stored_timestamp(*last);
        return d;
      },
      "detected app");
}

Status add_rule(Database& db, const Rule& rule) {
  auto guard = db.lock();
  auto stmt = guard->prepare(
      "INSERT INTO rules (rule_id, match_type, pattern, category_id, productivity_score, enabled) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
  if (!stmt.ok()) return std::move(stmt).take_error();
  return stmt->bind_all(rule.rule_id, enum_name(rule.match_type), rule.pattern, category_or_null(rule.category_id),
                        rule.productivity_score, rule.enabled)
      .run();
}

Status update_rule(Database& db, const Rule& rule) {
  auto guard = db.lock();
  auto stmt = guard->prepare(
      "UPDATE rules SET match_type = ?2, pattern = ?3, category_id = ?4, productivity_score = ?5, enabled = ?6 "
      "WHERE rule_id = ?1");
  if (!stmt.ok()) return std::move(stmt).take_error();
  return stmt->bind_all(rule.rule_id, enum_name(rule.match_type), rule.pattern, category_or_null(rule.category_id),
                        rule.productivity_score, rule.enabled)
      .run();
}

Status delete_rule(Database& db, std::string_view rule_id) {
  auto guard = db.lock();
  auto stmt = guard->prepare("DELETE FROM rules WHERE rule_id = ?1");
  if (!stmt.ok()) return std::move(stmt).take_error();
  return stmt->bind_all(rule_id).run();
}

Result<std::vector<Rule>> load_blocking_rules(Database& db) {
  auto guard = db.lock();
  auto stmt = guard->prepare(
      "SELECT rule_id, match_type, pattern, category_id, productivity_score, enabled FROM rules "
      "WHERE enabled = 1 AND productivity_score <= -1.0 ORDER BY rule_id");
  if (!stmt.ok()) return std::move(stmt).take_error();
  return lenient_list(*stmt, read_rule_row, "rule");
}

bool focus_pattern_hits(std::string_view match_type, std::string_view pattern, std::string_view app_id,
                        std::string_view domain) {
  std::string p = text::to_lower(pattern);
  if (match_type == "process") {
    return text::to_lower(app_id).find(p) != std::string::npos;
  }
  if (match_type == "domain") {
    if (domain.empty()) return false;
    std::string d = text::to_lower(domain);
    if (d == p) return true;
    return d.size() > p.size() && d.compare(d.size() - p.size(), p.size(), p) == 0 &&
           d[d.size() - p.size() - 1] == '.';
  }
  return false;
}

bool is_distraction(const std::vector<Rule>& blocking, std::string_view app_id,
                    const std::optional<std::string>& domain) {
  for (const Rule& r : blocking) {
    // A blank pattern names nothing; as a substring it would match everything.
    if (text::trim(r.pattern).empty()) continue;
    if (r.match_type == MatchType::domain && !domain) continue;
    if (focus_pattern_hits(enum_name(r.match_type), r.pattern, app_id, domain.value_or(""))) return true;
  }
  return false;
}

}  // namespace dw
