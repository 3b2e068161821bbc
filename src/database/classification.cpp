#include "database/classification.h"

#include <mutex>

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
auto lenient_list(Stmt& stmt, F&& map, RowSource source) {
  using T = typename result_value<std::invoke_result_t<F&, const Stmt&>>::type;
  std::vector<T> out;
  SkippedRows skipped(source);
  while (true) {
    auto more = stmt.step();
    if (!more.ok() || !*more) return out;
    auto mapped = map(static_cast<const Stmt&>(stmt));
    if (mapped.ok()) {
      out.push_back(std::move(*mapped));
    } else {
      skipped.note(stmt, mapped.error());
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
      "SELECT category_id, name, color, score_default, icon, description, is_custom, sort_order, rowid "
      "FROM categories ORDER BY sort_order, name");
  if (!stmt.ok()) return std::move(stmt).take_error();
  return lenient_list(*stmt, read_category_row, RowSource("categories", RowidColumn{8}));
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
  auto stmt = guard->prepare("SELECT app_id, category_id, custom_name, rowid FROM user_app_categories");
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
      RowSource("user_app_categories", RowidColumn{3}));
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

namespace {

// A kept total being summed holds this base plus whatever the triggers added
// to it since (see settle_app_totals); anything below kSummingBelow is one.
constexpr std::int64_t kSummingBase = -(std::int64_t{1} << 62);
constexpr std::int64_t kSummingBelow = -(std::int64_t{1} << 61);

// Applications whose kept total is missing or being summed.
constexpr const char* kUnsettled =
    "SELECT a.app_id FROM apps a LEFT JOIN app_totals t ON a.app_id = t.app_id "
    "WHERE t.app_id IS NULL OR t.total_sec < -2305843009213693952";

struct AppTotalsTurn {
  std::mutex mutex;
};

// Applications summed per hold of the write lock when their sums are stored.
constexpr std::size_t kSettleBatch = 64;

// Sums the kept totals that are missing (a write dropped them, or the
// application never had one) on a read connection, and stores them in short
// transactions, so the writer never waits for a sum. Each such row first
// becomes kSummingBase; the triggers go on raising it by every event written
// after that (or drop it where a total cannot be kept), so a snapshot's sum
// of the rows plus what the row gained since that snapshot is the total,
// whenever it is stored. A row the triggers dropped meanwhile is left
// missing.
void settle_app_totals(Database& db) {
  if (!db.has_read_pool()) return;
  auto turn = db.memo<AppTotalsTurn>("app_totals.upkeep");
  std::lock_guard<std::mutex> hold(turn->mutex);
  std::vector<std::string> apps;
  {
    auto g = db.read();
    auto stmt = g->prepare(kUnsettled);
    if (!stmt.ok()) return;
    for (;;) {
      auto step = stmt->step();
      if (!step.ok()) return;
      if (!*step) break;
      apps.push_back(stmt->col_text(0));
    }
  }
  for (std::size_t i = 0; i < apps.size(); i += kSettleBatch) {
    auto g = db.lock();
    auto st = with_transaction(g.conn(), [&](Conn& c) -> Status {
      auto mark = c.prepare("INSERT OR REPLACE INTO app_totals (app_id, total_sec, last_end) VALUES (?1, ?2, NULL)");
      if (!mark.ok()) return std::move(mark).take_error();
      for (std::size_t k = i; k < std::min(apps.size(), i + kSettleBatch); ++k) {
        DW_TRY(mark->bind_all(apps[k], kSummingBase).run());
        DW_TRY(mark->reset());
      }
      return {};
    });
    if (!st.ok()) return;
  }
  struct Sum {
    std::string app_id;
    std::int64_t base = 0, seconds = 0;
    std::optional<std::string> last_end;
  };
  std::vector<Sum> sums;
  auto store = [&] {
    auto g = db.lock();
    (void)with_transaction(g.conn(), [&](Conn& c) -> Status {
      auto put = c.prepare(
          "UPDATE app_totals SET total_sec = ?2 + (total_sec - ?3), "
          "last_end = CASE WHEN ?4 IS NULL THEN last_end WHEN last_end IS NULL OR ?4 > last_end THEN ?4 "
          "ELSE last_end END WHERE app_id = ?1 AND total_sec < ?5");
      if (!put.ok()) return std::move(put).take_error();
      for (const auto& s : sums) {
        DW_TRY(put->bind_all(s.app_id, s.seconds, s.base, s.last_end, kSummingBelow).run());
        DW_TRY(put->reset());
      }
      return {};
    });
    sums.clear();
  };
  for (const auto& app : apps) {
    {
      auto g = db.read();
      // One statement, one snapshot: the row as it stood then and the sum of
      // the events it then had.
      auto stmt = g->prepare(
          "SELECT t.total_sec, COALESCE(SUM(strftime('%s', e.ts_end) - strftime('%s', e.ts_start)), 0), "
          "MAX(e.ts_end) FROM app_totals t LEFT JOIN activity_events e ON e.app_id = t.app_id "
          "WHERE t.app_id = ?1 GROUP BY t.app_id");
      if (!stmt.ok()) continue;
      stmt->bind(1, app);
      auto row = stmt->step();
      if (!row.ok() || !*row || stmt->column_type(0) != SQLITE_INTEGER || stmt->col_int(0) >= kSummingBelow ||
          stmt->column_type(1) != SQLITE_INTEGER || (!stmt->is_null(2) && stmt->column_type(2) != SQLITE_TEXT))
        continue;
      sums.push_back(Sum{app, stmt->col_int(0), stmt->col_int(1), stmt->col_opt_text(2)});
    }
    if (sums.size() >= kSettleBatch) store();
  }
  if (!sums.empty()) store();
}

}  // namespace

namespace {

// The list from the kept totals; none when some total is missing or being
// summed (`fill` sums them here first, under the guard's lock).
std::optional<Result<std::vector<DetectedApp>>> detected_apps_on(Conn& conn, bool fill) {
  using Out = Result<std::vector<DetectedApp>>;
  if (fill) {
    if (auto st = conn.exec(
            "INSERT OR REPLACE INTO app_totals (app_id, total_sec, last_end) "
            "SELECT a.app_id, COALESCE(SUM(strftime('%s', e.ts_end) - strftime('%s', e.ts_start)), 0), "
            "MAX(e.ts_end) FROM apps a LEFT JOIN activity_events e ON a.app_id = e.app_id "
            "WHERE a.app_id IN (" + std::string(kUnsettled) + ") GROUP BY a.app_id");
        !st.ok())
      return Out(std::move(st).take_error());
  } else {
    auto unsettled = conn.prepare(kUnsettled);
    if (!unsettled.ok()) return Out(std::move(unsettled).take_error());
    auto any = unsettled->step();
    if (!any.ok()) return Out(std::move(any).take_error());
    if (*any) return std::nullopt;
  }
  // The same attribution as the reports, so the two views always agree; an
  // application that no pin or rule places is named "other" here.
  auto inputs = load_attribution_inputs(conn);
  if (!inputs.ok()) return Out(std::move(inputs).take_error());
  auto stmt = conn.prepare(
      "SELECT a.app_id, a.process_name, a.display_name, a.icon_path, '' AS category_id, "
      "COALESCE(t.total_sec, 0) AS total_time, t.last_end AS last_used, a.rowid "
      "FROM apps a LEFT JOIN app_totals t ON a.app_id = t.app_id ORDER BY total_time DESC");
  if (!stmt.ok()) return Out(std::move(stmt).take_error());
  return Out(lenient_list(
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
      RowSource("apps", RowidColumn{7})));
}

}  // namespace

Result<std::vector<DetectedApp>> get_detected_apps(Database& db) {
  // The kept totals are settled first, off the write lock, and the list is
  // read on a read connection once none is missing. Should writes keep
  // dropping some meanwhile, the last try sums them under the write lock.
  constexpr int kTries = 3;
  for (int attempt = 1; db.has_read_pool() && attempt < kTries; ++attempt) {
    settle_app_totals(db);
    auto guard = db.read();
    if (auto out = detected_apps_on(guard.conn(), false)) return std::move(*out);
  }
  auto guard = db.lock();
  return std::move(*detected_apps_on(guard.conn(), true));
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
      "SELECT rule_id, match_type, pattern, category_id, productivity_score, enabled, rowid FROM rules "
      "WHERE enabled = 1 AND productivity_score <= -1.0 ORDER BY rule_id");
  if (!stmt.ok()) return std::move(stmt).take_error();
  return lenient_list(*stmt, read_rule_row, RowSource("rules", RowidColumn{6}));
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
