/*
 * Stores and reads focus sessions with their interruptions, focus rules kept in the rules table,
 * and milestone events. Every function takes the writer lock for its statements.
 * start_focus_session cancels any active session and inserts the new one in a single transaction.
 * The history, session-report and rule readers use lenient_rows, which ends at a failing step and
 * notes unmappable rows instead of failing. Focus rules are enabled rules rows scored at or below
 * -1.0 (blocked) or flagged as whitelist.
 */
#include "database/focus.h"

#include <chrono>
#include <limits>

#include "database/row_reader.h"
#include "database/tracking.h"
#include "url_extractor/unicode.h"

namespace dw {

namespace {

// As collect_rows, but a failing step ends the list where it is.
template <class F>
auto lenient_rows(Stmt& stmt, F&& map, RowSource source,
                  std::uint64_t limit = std::numeric_limits<std::uint64_t>::max()) {
  using T = typename result_value<std::invoke_result_t<F&, const Stmt&>>::type;
  // T is the value type of the Result that map returns.
  std::vector<T> out;
  SkippedRows skipped(source);
  while (out.size() < limit) {
    auto more = stmt.step();
    // A step error ends the list quietly: the rows read so far are returned and the error is not.
    if (!more.ok() || !*more) return out;
    auto mapped = map(static_cast<const Stmt&>(stmt));
    if (mapped.ok()) {
      out.push_back(std::move(*mapped));
    } else {
      // A row that fails to map is noted with its source and skipped. The loop goes on, and
      // skipped rows do not count toward limit.
      skipped.note(stmt, mapped.error());
    }
  }
  return out;
}

}  // namespace

Result<FocusSession> start_focus_session(Database& db, std::int64_t target_sec, const std::optional<std::string>& goal_id,
                                         Timestamp now) {
  FocusSession s;
  s.id = new_uuid_v4();
  // The same text is also written as ended_at of any session this start cancels.
  s.started_at = timestamp_stored_text(now);
  s.target_sec = static_cast<std::uint64_t>(target_sec);
  s.status = "active";
  s.goal_id = goal_id;
  auto guard = db.lock();
  // The cancel and the insert commit together; if either fails, with_transaction undoes both.
  Status st = with_transaction(guard.conn(), [&](Conn& conn) -> Status {
    auto cancel = conn.prepare("UPDATE focus_sessions SET status = 'cancelled', ended_at = ?1 WHERE status = 'active'");
    if (!cancel.ok()) return std::move(cancel).take_error();
    DW_TRY(cancel->bind_all(s.started_at).run());
    auto insert = conn.prepare(
        "INSERT INTO focus_sessions (id, started_at, target_sec, status, goal_id) VALUES (?1, ?2, ?3, 'active', ?4)");
    if (!insert.ok()) return std::move(insert).take_error();
    return insert->bind_all(s.id, s.started_at, target_sec, goal_id).run();
  });
  if (!st.ok()) return std::move(st).take_error();
  return s;
}

Status end_focus_session(Database& db, std::string_view status, Timestamp now) {
  // Any status other than "completed" is stored as "cancelled". With no active session the update
  // changes nothing and still succeeds.
  std::string stored = status == "completed" ? "completed" : "cancelled";
  std::string now_text = timestamp_stored_text(now);
  auto guard = db.lock();
  auto stmt = guard->prepare("UPDATE focus_sessions SET status = ?1, ended_at = ?2 WHERE status = 'active'");
  if (!stmt.ok()) return std::move(stmt).take_error();
  return stmt->bind_all(stored, now_text).run();
}

Result<std::vector<FocusHistoryItem>> get_focus_history(Database& db, std::uint32_t limit) {
  auto guard = db.lock();
  // Active sessions are left out, and the interruption count comes from a subquery. Column 6, the
  // rowid, lets a skipped row be named.
  auto stmt = guard->prepare(
      "SELECT id, started_at, target_sec, status, ended_at, "
      "(SELECT COUNT(*) FROM focus_interruptions fi WHERE fi.session_id = fs.id) as interruption_count, fs.rowid "
      "FROM focus_sessions fs WHERE status != 'active' ORDER BY started_at DESC");
  if (!stmt.ok()) return std::move(stmt).take_error();
  return lenient_rows(
      *stmt,
      [](const Stmt& s) -> Result<FocusHistoryItem> {
        FocusHistoryItem h;
        DW_READ(h.id, row_text(s, 0));
        DW_READ(h.started_at, row_text(s, 1));
        std::int64_t target = 0;
        DW_READ(target, row_int(s, 2));
        h.target_sec = static_cast<std::uint64_t>(target);
        DW_READ(h.status, row_text(s, 3));
        std::optional<std::string> ended;
        DW_READ(ended, row_opt_text(s, 4));
        std::int64_t count = 0;
        DW_READ(count, row_int(s, 5));
        h.interruption_count = static_cast<std::uint32_t>(count);
        // The actual duration comes from the start and end texts, not from a stored column.
        h.actual_sec = focus_actual_seconds(h.started_at, ended);
        h.focus_rate = focus_rate(h.actual_sec, h.target_sec);
        return h;
      },
      RowSource("focus_sessions", RowidColumn{6}), limit);
}

Result<std::optional<FocusSessionReport>> get_focus_session_report(Database& db, std::string_view session_id) {
  auto guard = db.lock();
  auto stmt = guard->prepare("SELECT id, started_at, target_sec, status, ended_at FROM focus_sessions WHERE id = ?1");
  if (!stmt.ok()) return std::move(stmt).take_error();
  stmt->bind_all(session_id);
  auto row = stmt->step();
  if (!row.ok()) return std::move(row).take_error();
  // An unknown id gives an empty optional, not an error.
  if (!*row) return std::optional<FocusSessionReport>{};
  FocusSessionReport r;
  std::string started;
  std::int64_t target = 0;
  std::optional<std::string> ended;
  {
    // DW_READ's early returns leave this lambda with a Status, which DW_TRY passes on as this
    // function's error.
    auto read = [&]() -> Status {
      DW_READ(r.session_id, row_text(*stmt, 0));
      DW_READ(started, row_text(*stmt, 1));
      DW_READ(target, row_int(*stmt, 2));
      DW_READ(r.status, row_text(*stmt, 3));
      DW_READ(ended, row_opt_text(*stmt, 4));
      return {};
    };
    DW_TRY(read());
  }
  r.target_sec = static_cast<std::uint64_t>(target);
  r.actual_sec = focus_actual_seconds(started, ended);
  r.focus_rate = focus_rate(r.actual_sec, r.target_sec);
  // The id and rowid are not part of the record: they name a row that cannot
  // be read, which the application's id, shared by every interruption it
  // made, would not.
  auto list = guard->prepare(
      "SELECT app_id, COALESCE(app_display_name, app_id), interrupted_at, id, rowid FROM focus_interruptions "
      "WHERE session_id = ?1 ORDER BY interrupted_at");
  if (!list.ok()) return std::move(list).take_error();
  list->bind_all(r.session_id);
  r.interruptions = lenient_rows(
      *list,
      [](const Stmt& s) -> Result<FocusInterruption> {
        FocusInterruption i;
        DW_READ(i.app_id, row_text(s, 0));
        DW_READ(i.app_display_name, row_text(s, 1));
        DW_READ(i.interrupted_at, row_text(s, 2));
        return i;
      },
      RowSource("focus_interruptions", RowidColumn{4}, 3));
  // The count is of the rows actually read, so a skipped interruption is not counted; the history
  // list instead counts rows with COUNT(*).
  r.interruption_count = static_cast<std::uint32_t>(r.interruptions.size());
  return std::optional<FocusSessionReport>{std::move(r)};
}

Result<std::pair<std::vector<FocusRule>, std::vector<FocusRule>>> load_focus_rules(Database& db) {
  auto guard = db.lock();
  auto stmt = guard->prepare(
      "SELECT rule_id, pattern, match_type, is_focus_whitelist, rowid FROM rules WHERE enabled = 1 AND "
      "(productivity_score <= -1.0 OR is_focus_whitelist = 1) ORDER BY rule_id");
  if (!stmt.ok()) return std::move(stmt).take_error();
  auto rules = lenient_rows(
      *stmt,
      [](const Stmt& s) -> Result<FocusRule> {
        FocusRule r;
        DW_READ(r.rule_id, row_text(s, 0));
        DW_READ(r.pattern, row_text(s, 1));
        DW_READ(r.match_type, row_text(s, 2));
        std::int64_t flag = 0;
        DW_READ(flag, row_int(s, 3));
        r.is_whitelist = flag == 1;
        return r;
      },
      RowSource("rules", RowidColumn{4}));
  std::pair<std::vector<FocusRule>, std::vector<FocusRule>> out;
  // first holds blocking rules and second holds whitelist rules; a rule that is both goes to the
  // whitelist only.
  for (auto& r : rules) (r.is_whitelist ? out.second : out.first).push_back(std::move(r));
  return out;
}

Status add_focus_rule(Database& db, std::string_view pattern, std::string_view match_type, bool is_whitelist) {
  if (text::trim(pattern).empty()) return err("规则内容不能为空");
  std::string id = new_uuid_v4();
  auto guard = db.lock();
  // The duplicate check matches the pattern case-insensitively and the match_type exactly, only
  // among rules of the same kind.
  std::string count_sql = std::string(
                              "SELECT COUNT(*) FROM rules WHERE lower(pattern) = lower(?1) AND match_type = ?2 AND ") +
                          (is_whitelist ? "is_focus_whitelist = 1" : "productivity_score <= -1.0");
  // If the count cannot be prepared or stepped, the check is skipped and the insert goes ahead.
  if (auto count = guard->prepare(count_sql); count.ok()) {
    count->bind_all(pattern, match_type);
    auto row = count->step();
    // An existing duplicate counts as success, and no row is added.
    if (row.ok() && *row && count->col_int(0) > 0) return {};
  }
  auto stmt = guard->prepare(
      "INSERT INTO rules (rule_id, match_type, pattern, category_id, productivity_score, enabled, is_focus_whitelist) "
      "VALUES (?1, ?2, ?3, NULL, ?4, 1, ?5)");
  if (!stmt.ok()) return std::move(stmt).take_error();
  // A blocking rule gets -1.0, which the <= -1.0 filters of load_focus_rules and remove_focus_rule
  // select. Whitelist rules get 1.0 and are selected by their flag instead.
  return stmt->bind_all(id, match_type, pattern, is_whitelist ? 1.0 : -1.0, is_whitelist).run();
}

Status remove_focus_rule(Database& db, std::string_view rule_id) {
  auto guard = db.lock();
  // The filter keeps this from deleting a classification rule that has the same id.
  auto stmt = guard->prepare(
      "DELETE FROM rules WHERE rule_id = ?1 AND (productivity_score <= -1.0 OR is_focus_whitelist = 1)");
  if (!stmt.ok()) return std::move(stmt).take_error();
  return stmt->bind_all(rule_id).run();
}

Status insert_focus_interruption(Database& db, std::string_view session_id, std::string_view app_id,
                                 std::string_view display_name, Timestamp now) {
  std::string id = new_uuid_v4();
  std::string now_text = timestamp_stored_text(now);
  auto guard = db.lock();
  // OR IGNORE drops a conflicting row without error, so the call still succeeds.
  auto stmt = guard->prepare(
      "INSERT OR IGNORE INTO focus_interruptions (id, session_id, app_id, app_display_name, interrupted_at) "
      "VALUES (?1, ?2, ?3, ?4, ?5)");
  if (!stmt.ok()) return std::move(stmt).take_error();
  return stmt->bind_all(id, session_id, app_id, display_name, now_text).run();
}

Result<std::int64_t> count_milestones_in_cooldown(Database& db, std::string_view milestone_type, Timestamp now) {
  std::string now_text = timestamp_stored_text(now);
  auto guard = db.lock();
  auto stmt =
      guard->prepare("SELECT COUNT(*) FROM milestone_events WHERE milestone_type = ?1 AND cooldown_until > ?2");
  if (!stmt.ok()) return std::move(stmt).take_error();
  stmt->bind_all(milestone_type, now_text);
  auto row = stmt->step();
  if (!row.ok()) return std::move(row).take_error();
  // COUNT(*) always yields a row; the 0 applies only if none comes back.
  return *row ? stmt->col_int(0) : 0;
}

Status insert_milestone_event(Database& db, std::string_view milestone_type, std::int64_t cooldown_secs,
                              Timestamp now) {
  std::string id = new_uuid_v4();
  std::string triggered = timestamp_stored_text(now);
  // The cooldown ends cooldown_secs after now; for example, 3600 puts it one hour later.
  std::string until = timestamp_stored_text(now + std::chrono::seconds(cooldown_secs));
  auto guard = db.lock();
  auto stmt = guard->prepare(
      "INSERT INTO milestone_events (id, milestone_type, triggered_at, seen, cooldown_until) "
      "VALUES (?1, ?2, ?3, 0, ?4)");
  if (!stmt.ok()) return std::move(stmt).take_error();
  return stmt->bind_all(id, milestone_type, triggered, until).run();
}

Result<std::vector<MilestoneEvent>> get_pending_milestones(Database& db) {
  auto guard = db.lock();
  auto stmt = guard->prepare(
      "SELECT id, milestone_type, triggered_at, seen, cooldown_until, rowid FROM milestone_events WHERE seen = 0 "
      "ORDER BY triggered_at ASC");
  if (!stmt.ok()) return std::move(stmt).take_error();
  return collect_rows(
      *stmt,
      [](const Stmt& s) -> Result<MilestoneEvent> {
        MilestoneEvent m;
        DW_READ(m.id, row_text(s, 0));
        DW_READ(m.milestone_type, row_text(s, 1));
        DW_READ(m.triggered_at, row_text(s, 2));
        std::int32_t seen = 0;
        DW_READ(seen, row_small_int(s, 3));
        m.seen = seen != 0;
        DW_READ(m.cooldown_until, row_text(s, 4));
        return m;
      },
      RowSource("milestone_events", RowidColumn{5}));
}

Status mark_milestones_seen(Database& db, const std::vector<std::string>& ids) {
  // With no ids there is nothing to mark, so no lock is taken and no statement is run.
  if (ids.empty()) return {};
  std::string sql = "UPDATE milestone_events SET seen = 1 WHERE id IN (";
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i) sql += ',';
    sql += '?';
    // Numbered placeholders, one per id; three ids give "IN (?1,?2,?3)", bound in order below.
    sql += std::to_string(i + 1);
  }
  sql += ')';
  auto guard = db.lock();
  auto stmt = guard->prepare(sql);
  if (!stmt.ok()) return std::move(stmt).take_error();
  for (std::size_t i = 0; i < ids.size(); ++i) stmt->bind(static_cast<int>(i + 1), ids[i]);
  return stmt->run();
}

}  // namespace dw
