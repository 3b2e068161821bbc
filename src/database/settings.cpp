/*
 * Reads and writes the settings table, whose "main" row holds the whole settings record as compact
 * JSON while every other key holds a free text entry. Each function takes the database lock for
 * the duration of its single statement.
 */
#include "database/settings.h"

#include "database/row_reader.h"

namespace dw {

// Every failure (prepare, step, no row, a non-text value) falls back to default Settings instead
// of returning an error.
Settings load_settings(Database& db) {
  auto guard = db.lock();
  auto stmt = guard->prepare("SELECT value FROM settings WHERE key = 'main'");
  if (!stmt.ok()) return Settings{};
  auto row = stmt->step();
  // The type is checked before col_text, so a NULL or numeric value never reaches the parser.
  if (!row.ok() || !*row || stmt->column_type(0) != SQLITE_TEXT) return Settings{};
  std::string text = stmt->col_text(0);
  return settings_from_stored_text(std::string_view(text));
}

Status save_settings(Database& db, const Settings& settings) {
  // The JSON is built before the lock is taken, so the lock covers only the statement.
  std::string text = to_compact(to_json(settings));
  auto guard = db.lock();
  // The key is the primary conflict target, so INSERT OR REPLACE overwrites the whole existing
  // row.
  auto stmt = guard->prepare("INSERT OR REPLACE INTO settings (key, value) VALUES ('main', ?1)");
  if (!stmt.ok()) return std::move(stmt).take_error();
  return stmt->bind_all(text).run();
}

Result<std::optional<std::string>> get_kv_setting(Database& db, std::string_view key) {
  auto guard = db.lock();
  auto stmt = guard->prepare("SELECT value FROM settings WHERE key = ?1");
  if (!stmt.ok()) return std::move(stmt).take_error();
  stmt->bind_all(key);
  auto row = stmt->step();
  if (!row.ok()) return std::move(row).take_error();
  // A missing key gives an empty optional, which callers can tell apart from a read error.
  if (!*row) return std::optional<std::string>{};
  auto text = row_text(*stmt, 0);
  if (!text.ok()) return std::move(text).take_error();
  return std::optional<std::string>{std::move(*text)};
}

Status set_kv_setting(Database& db, std::string_view key, std::string_view value) {
  // Without this check, a free entry could overwrite the JSON record stored under "main".
  if (key == kSettingsKey) return err("键 \"main\" 保留给设置记录");
  auto guard = db.lock();
  auto stmt =
      guard->prepare("INSERT INTO settings (key, value) VALUES (?1, ?2) ON CONFLICT(key) DO UPDATE SET value = ?2");
  if (!stmt.ok()) return std::move(stmt).take_error();
  return stmt->bind_all(key, value).run();
}

}  // namespace dw
