#include "database/startup_cleanup.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/time.h"
#include "core/utf8.h"

namespace dw {

Result<std::int64_t> cancel_stale_focus_sessions(Database& db, SysTime now) {
  auto g = db.lock();
  Conn& conn = g.conn();
  // ended_at must read back as an instant: SQLite's datetime('now') text has
  // no offset and would later read as unparsable.
  auto st = conn.prepare(
      "UPDATE focus_sessions SET status = 'cancelled', ended_at = ?2 "
      "WHERE status = 'active' AND (strftime('%s', started_at) + target_sec + 1800) < ?1");
  if (!st.ok()) return std::move(st).take_error();
  std::int64_t now_s = std::chrono::floor<std::chrono::seconds>(now).time_since_epoch().count();
  st->bind_all(now_s, timestamp_stored_text(now));
  if (auto r = st->run(); !r.ok()) return std::move(r).take_error();
  return conn.changes();
}

namespace {

// The columns the tracker fills from the desktop; the id was always text.
constexpr const char* kAppSelect =
    "SELECT rowid, process_name, display_name, icon_path, exe_path, bundle_id, bundle_path, desktop_id FROM apps";
constexpr int kAppTexts = 7;
// Rows mended per transaction: the writer is held for a few milliseconds at a
// time, however many rows an earlier version left.
constexpr std::size_t kMendsPerTransaction = 500;

// Whether a column of columns 1..7 holds text that is not UTF-8.
bool needs_mending(const Stmt& row) {
  for (int c = 1; c <= kAppTexts; ++c) {
    if (row.column_type(c) != SQLITE_TEXT) continue;
    auto p = reinterpret_cast<const char*>(sqlite3_column_text(row.raw(), c));
    if (p && !is_valid_utf8(std::string_view(p, static_cast<std::size_t>(sqlite3_column_bytes(row.raw(), c)))))
      return true;
  }
  return false;
}

}  // namespace

Result<std::int64_t> mend_app_texts(Database& db) {
  // Found on a read connection, so that a start with nothing to mend (every
  // start but the first after an upgrade) never takes the writer.
  std::vector<std::int64_t> found;
  {
    auto g = db.read();
    auto rows = g->prepare(kAppSelect);
    if (!rows.ok()) return std::move(rows).take_error();
    while (true) {
      auto more = rows->step();
      if (!more.ok()) return std::move(more).take_error();
      if (!*more) break;
      if (needs_mending(*rows)) found.push_back(rows->col_int(0));
    }
  }
  std::int64_t mended = 0;
  for (std::size_t from = 0; from < found.size(); from += kMendsPerTransaction) {
    const std::size_t to = std::min(found.size(), from + kMendsPerTransaction);
    auto g = db.lock();
    auto pass = with_transaction(g.conn(), [&](Conn& conn) -> Result<std::int64_t> {
      // Each row is read again under the writer: the tracker may have
      // written it since it was found. A NULL leaves a column as it is.
      auto read = conn.prepare(std::string(kAppSelect) + " WHERE rowid = ?1");
      if (!read.ok()) return std::move(read).take_error();
      auto write = conn.prepare(
          "UPDATE apps SET process_name = COALESCE(?1, process_name), display_name = COALESCE(?2, display_name), "
          "icon_path = COALESCE(?3, icon_path), exe_path = COALESCE(?4, exe_path), "
          "bundle_id = COALESCE(?5, bundle_id), bundle_path = COALESCE(?6, bundle_path), "
          "desktop_id = COALESCE(?7, desktop_id) WHERE rowid = ?8");
      if (!write.ok()) return std::move(write).take_error();
      std::int64_t n = 0;
      for (std::size_t i = from; i < to; ++i) {
        DW_TRY(read->reset());
        read->bind(1, found[i]);
        auto row = read->step();
        if (!row.ok()) return std::move(row).take_error();
        if (!*row) continue;
        DW_TRY(write->reset());
        bool any = false;
        for (int c = 1; c <= kAppTexts; ++c) {
          std::optional<std::string> text;
          if (read->column_type(c) == SQLITE_TEXT) {
            std::string stored = read->col_text(c);
            if (!is_valid_utf8(stored)) text = valid_utf8(stored);
          }
          any = any || text.has_value();
          write->bind(c, text);
        }
        if (!any) continue;
        write->bind(8, found[i]);
        DW_TRY(write->run());
        ++n;
      }
      return n;
    });
    if (!pass.ok()) return std::move(pass).take_error();
    mended += *pass;
  }
  return mended;
}

}  // namespace dw
