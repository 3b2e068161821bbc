/*
 * Builds rows of active seconds per local date and application, and renders them as CSV or JSON
 * text. get_export_rows first calls report_digest::prepare for the window. It then holds a read
 * connection while export_rows_on loads the catalog and sums seconds into a per-day grid of cells,
 * one per app. It takes the sums from digest slots, or scans raw non-idle rows when the digest
 * visit returns false. After the read ends, store_pending runs, and export_rows flattens the grid
 * into sorted rows.
 */
#include "database/export.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "database/report_digest.h"
#include "database/report_scan.h"

namespace dw {

namespace {

// The rows of per-date, per-application seconds (-1: nothing summed; a date
// without activity holds no table), newest date first, then longest first.
std::vector<ExportRow> export_rows(const report_scan::Catalog& cat, report_time::Day first,
                                   const std::vector<std::vector<std::int64_t>>& per_day) {
  std::vector<ExportRow> out;
  // Walks the days backwards so the newest date comes first; `d-- > 0` tests before decrementing,
  // so the unsigned index ends the loop after day 0.
  for (std::size_t d = per_day.size(); d-- > 0;) {
    const auto& secs = per_day[d];
    // A day that cell() never touched stays empty and yields no rows.
    if (secs.empty()) continue;
    const std::string date = report_time::format_day(first + static_cast<report_time::Day>(d));
    std::vector<std::size_t> apps;
    for (std::size_t i = 0; i < secs.size(); ++i)
      if (secs[i] >= 0) apps.push_back(i);
    // Equal durations are ordered by app_id, so the output order does not depend on the sort.
    std::sort(apps.begin(), apps.end(), [&](std::size_t a, std::size_t b) {
      if (secs[a] != secs[b]) return secs[a] > secs[b];
      return cat.apps[a].app_id < cat.apps[b].app_id;
    });
    for (std::size_t i : apps) {
      const auto& app = cat.apps[i];
      ExportRow row;
      row.date = date;
      row.app_name = app.display_name;
      // The app's own category is tried first, then the fallback category, and last a literal name
      // with score 0.
      if (auto c = cat.categories.find(app.category_id); c != cat.categories.end()) {
        row.category_name = c->second.name;
        row.productivity_score = c->second.score_default;
      } else if (auto o = cat.categories.find(FALLBACK_CATEGORY_ID); o != cat.categories.end()) {
        row.category_name = o->second.name;
        row.productivity_score = o->second.score_default;
      } else {
        row.category_name = "其他";
        row.productivity_score = 0.0;
      }
      // Only cells at 0 or above reach here, so the cast keeps the value.
      row.duration_seconds = static_cast<std::uint64_t>(secs[i]);
      out.push_back(std::move(row));
    }
  }
  return out;
}


Result<std::vector<ExportRow>> export_rows_on(Conn& conn, report_time::Day first, report_time::Day last) {
  report_time::LocalZone zone;
  auto cat = report_scan::load_catalog(conn);
  if (!cat.ok()) return std::move(cat).take_error();
  const std::size_t napps = cat->apps.size();
  // One entry per date, both ends included: first == last gives a single day. The caller has
  // already refused last < first.
  std::vector<std::vector<std::int64_t>> per_day(static_cast<std::size_t>(last - first + 1));
  // Lazily gives the day a row of -1 for every app, and turns the touched cell from -1 to 0 before
  // returning it, so only apps that got a sum appear.
  auto cell = [&](report_time::Day d, int app) -> std::int64_t& {
    auto& day = per_day[static_cast<std::size_t>(d - first)];
    if (day.empty()) day.assign(napps, -1);
    auto& c = day[static_cast<std::size_t>(app)];
    if (c < 0) c = 0;
    return c;
  };
  // When visit returns false, the raw scan below sums the window instead; slots whose app is
  // negative are not summed.
  const bool digested = report_digest::visit(
      conn, zone, *cat, zone.day_start(first), zone.day_start(last + 1),
      [&](const report_digest::Slot& s) {
        if (s.day < first || s.day > last) return;
        for (const auto& a : s.apps)
          if (a.app >= 0) cell(s.day, a.app) += a.seconds;
      },
      nullptr);
  if (!digested) {
    auto st = report_scan::scan(conn, zone, zone.day_start(first), zone.day_start(last + 1), "", "idle = 0",
                                [&](const report_scan::Row& r, Stmt&) {
                                  // The "idle = 0" filter is checked again here. Rows without
                                  // seconds, or with an app_id not in the catalog, are skipped.
                                  if (r.day < first || r.day > last || r.idle != 0 || !r.seconds) return;
                                  if (const auto* a = cat->find(r.app_id)) cell(r.day, a->index) += *r.seconds;
                                });
    if (!st.ok()) return std::move(st).take_error();
  }
  return export_rows(*cat, first, per_day);
}

}  // namespace

// A reversed range gives an empty list without touching the database.
Result<std::vector<ExportRow>> get_export_rows(Database& db, report_time::Day first, report_time::Day last) {
  if (last < first) return std::vector<ExportRow>{};
  Result<std::vector<ExportRow>> rows = std::vector<ExportRow>{};
  {
    report_time::LocalZone zone;
    // Runs before the read guard is taken, and store_pending runs only after the guard is
    // released, so neither runs while the read connection is held.
    report_digest::prepare(db, zone.day_start(first), zone.day_start(last + 1));
  }
  {
    // A long read: on a read connection, beside the writer.
    auto guard = db.read();
    // An error from export_rows_on replaces the empty result, and it is still returned only after
    // store_pending has run.
    rows = export_rows_on(guard.conn(), first, last);
  }
  report_digest::store_pending(db);
  return rows;
}

namespace {

// Prefixes an apostrophe when the text starts with =, +, - or @, and the quoting below applies to
// the prefixed text. For example, =SUM(A1) becomes '=SUM(A1), and A, "B" becomes "A, ""B""" with
// each inner quote doubled.
void append_text_cell(std::string& out, std::string_view text) {
  std::string cell;
  if (!text.empty() && (text[0] == '=' || text[0] == '+' || text[0] == '-' || text[0] == '@')) cell += '\'';
  cell += text;
  if (cell.find_first_of(",\"\r\n") == std::string::npos) {
    out += cell;
    return;
  }
  out += '"';
  for (char c : cell) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

}  // namespace

std::string export_csv(const std::vector<ExportRow>& rows) {
  std::string out = "\xEF\xBB\xBF日期,应用名称,分类,时长(秒),时长(分钟),效率评分\n";
  // Reserves an estimate of 64 bytes per row.
  out.reserve(out.size() + rows.size() * 64);
  char buf[96];
  for (const auto& r : rows) {
    out += r.date;
    out += ',';
    append_text_cell(out, r.app_name);
    out += ',';
    append_text_cell(out, r.category_name);
    // The date is written unquoted. Then come seconds, minutes to one decimal and the score to
    // two; the test expects 15 s as 0.2 and 45 s as 0.8 minutes.
    std::snprintf(buf, sizeof buf, ",%llu,%.1f,%.2f\n", static_cast<unsigned long long>(r.duration_seconds),
                  static_cast<double>(r.duration_seconds) / 60.0, r.productivity_score);
    out += buf;
  }
  return out;
}

std::string export_json(const std::vector<ExportRow>& rows) { return to_pretty(to_json_list(rows)); }

}  // namespace dw
