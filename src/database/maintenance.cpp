#include "database/maintenance.h"

#include <array>
#include <filesystem>
#include <set>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "lib/log.h"
#include "database/activity_metrics.h"
#include "database/report_digest.h"
#include "database/schema.h"
#include "platform/instance_lock.h"

namespace dw {
namespace {

Result<std::int64_t> single_count(Conn& conn, const std::string& sql) {
  auto stmt = conn.prepare(sql);
  if (!stmt.ok()) return std::move(stmt).take_error();
  auto row = stmt->step();
  if (!row.ok()) return std::move(row).take_error();
  if (!*row) return err("query returned no rows");
  return stmt->col_int(0);
}

Result<std::int64_t> count_table_rows(Conn& conn, std::string_view table) {
  return single_count(conn, "SELECT COUNT(*) FROM " + std::string(table));
}

constexpr std::array<std::string_view, 3> kActivityTables = {"activity_events", "daily_agg", "heatmap_hourly"};
constexpr std::array<std::string_view, 9> kGamificationTables = {
    "user_achievements", "check_ins", "streaks",    "protection_shields", "shield_usage",
    "user_level",        "point_logs", "daily_quests", "goal_progress"};
// Events go before apps: the references of events to their application hold
// on every statement.
constexpr std::array<std::string_view, 16> kAllTables = {
    "activity_events", "daily_agg",  "heatmap_hourly", "user_achievements",   "check_ins",  "streaks",
    "protection_shields", "shield_usage", "user_level", "point_logs", "daily_quests", "goal_progress",
    "apps",            "user_app_categories", "goals", "settings"};

std::span<const std::string_view> tables_of(ClearScope scope) {
  switch (scope) {
    case ClearScope::activity:
      return kActivityTables;
    case ClearScope::gamification:
      return kGamificationTables;
    case ClearScope::all:
      break;
  }
  return kAllTables;
}

}  // namespace

std::optional<ClearScope> parse_clear_scope(std::string_view text) {
  if (text == "activity") return ClearScope::activity;
  if (text == "gamification") return ClearScope::gamification;
  if (text == "all") return ClearScope::all;
  return std::nullopt;
}

DatabaseInfo get_database_info(Database& db) {
  DatabaseInfo info;
  std::error_code ec;
  auto size = std::filesystem::file_size(db.path(), ec);
  if (!ec) info.size_bytes = size;
  bool counted = false;
  report_digest::prepare_history(db);
  {
    auto guard = db.read();
    auto count = [&](const char* sql) {
      auto r = single_count(guard.conn(), sql);
      return r.ok() ? *r : 0;
    };
    // The kept count (see schema.cpp); without one, the rows are counted.
    auto kept = guard->prepare("SELECT events FROM event_totals WHERE id = 1");
    counted = kept.ok() && [&] {
      auto row = kept->step();
      return row.ok() && *row && !kept->is_null(0);
    }();
    info.event_count = counted ? kept->col_int(0) : count("SELECT COUNT(*) FROM activity_events");
    // The distinct local dates of active events, from the hourly digests.
    auto totals = history_totals(guard.conn(), &db);
    info.tracked_days = totals.ok() ? totals->days : 0;
    info.app_count = count("SELECT COUNT(*) FROM apps");
  }
  report_digest::store_pending(db);
  return info;
}

namespace {

// The path with every symbolic link followed, the last one included even
// when what it names does not exist yet.
std::filesystem::path resolved(std::filesystem::path p) {
  namespace fs = std::filesystem;
  std::error_code ec;
  p = fs::absolute(p, ec);
  for (int hops = 0; hops < 40 && fs::is_symlink(fs::symlink_status(p, ec)); ++hops) {
    const fs::path target = fs::read_symlink(p, ec);
    if (ec) break;
    p = target.is_absolute() ? target : p.parent_path() / target;
  }
  const fs::path out = fs::weakly_canonical(p, ec);
  return ec ? p.lexically_normal() : out;
}

}  // namespace

bool is_live_database_file(const std::filesystem::path& db_path, const std::filesystem::path& dest) {
  const std::string& raw = db_path.native();
  if (raw.empty() || raw == ":memory:" || raw.rfind("file:", 0) == 0) return false;
  const std::filesystem::path target = resolved(dest);
  struct stat dest_st {};
  const bool dest_exists = ::stat(target.c_str(), &dest_st) == 0;
  // SQLite names the side files after the database's path, with or without
  // its links followed depending on the build: both count. The lock file
  // beside it is what keeps a second copy of the program off this data.
  std::error_code ec;
  const std::filesystem::path bases[] = {std::filesystem::absolute(db_path, ec).lexically_normal(), resolved(db_path)};
  // Any name of the database, its side files or the lock in the data folder
  // itself, known by the folder's identity rather than its path (a second
  // mount of it has another path), whether or not that file exists yet: a
  // copy under the journal's name makes every new connection find the
  // database locked.
  struct stat folder_st {}, dest_folder_st {};
  if (::stat(target.parent_path().c_str(), &dest_folder_st) == 0 &&
      ::stat(bases[1].parent_path().c_str(), &folder_st) == 0 && folder_st.st_dev == dest_folder_st.st_dev &&
      folder_st.st_ino == dest_folder_st.st_ino) {
    const std::string name = target.filename().native();
    if (name == platform::kInstanceLockName) return true;
    for (const auto& base : bases) {
      const std::string base_name = base.filename().native();
      for (const char* side : {"", "-wal", "-shm", "-journal"})
        if (name == base_name + side) return true;
    }
  }
  for (const std::filesystem::path& base : bases) {
    std::vector<std::filesystem::path> kept;
    for (const char* side : {"", "-wal", "-shm", "-journal"}) kept.emplace_back(base.native() + side);
    kept.push_back(base.parent_path() / platform::kInstanceLockName);
    for (const auto& live : kept) {
      if (resolved(live) == target) return true;
      struct stat st {};
      if (dest_exists && ::stat(live.c_str(), &st) == 0 && st.st_dev == dest_st.st_dev && st.st_ino == dest_st.st_ino)
        return true;
    }
  }
  return false;
}

namespace {

// The copy is written to a hidden file beside the target and renamed over it
// when whole. A copy cut short (the program killed meanwhile) leaves that
// file behind: the next backup into the same folder removes it. A file
// being written is locked by its writer, so one backup never removes the
// file of another that still runs.
constexpr std::string_view kPartialMark = ".dayweaver-partial-";

// The engine writes the copy through a rollback journal of its own, named
// after it; a copy cut short leaves that behind too.
constexpr std::string_view kJournalSuffix = "-journal";

bool is_partial_backup_name(std::string_view name) {
  const auto at = name.rfind(kPartialMark);
  return name.size() > 1 && name.front() == '.' && at != std::string_view::npos && at > 1 &&
         name.size() - at - kPartialMark.size() == 6;
}

bool is_partial_journal_name(std::string_view name) {
  return name.size() > kJournalSuffix.size() && name.ends_with(kJournalSuffix) &&
         is_partial_backup_name(name.substr(0, name.size() - kJournalSuffix.size()));
}

// Removes `p` if it is a regular file of this user's that nobody holds
// locked; the file is removed while locked here, and only if the name still
// names it. Whether it was (or had been) removed.
bool remove_unheld_own_file(const std::filesystem::path& p) {
  struct stat st {};
  if (::lstat(p.c_str(), &st) != 0) return errno == ENOENT;
  if (!S_ISREG(st.st_mode) || st.st_uid != ::getuid()) return false;
  const int fd = ::open(p.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat held {};
  const bool removed = ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 &&
                       held.st_dev == st.st_dev && held.st_ino == st.st_ino && ::unlink(p.c_str()) == 0;
  ::close(fd);
  return removed;
}

// One listing of the folder decides what each file is, whatever order it
// names them in: a copy found goes with its journal, and a journal found
// without its copy is one whose copy went earlier.
void remove_partial_backups(const std::filesystem::path& folder) {
  std::set<std::string> copies;
  std::vector<std::string> journals;
  std::error_code ec;
  std::filesystem::directory_iterator it(folder.empty() ? std::filesystem::path(".") : folder, ec);
  for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().native();
    if (is_partial_backup_name(name)) {
      copies.insert(it->path().native());
    } else if (is_partial_journal_name(name)) {
      journals.push_back(it->path().native());
    }
  }
  // A copy still written is locked by its writer: it and its journal stay.
  for (const std::string& copy : copies)
    if (remove_unheld_own_file(copy)) remove_unheld_own_file(copy + std::string(kJournalSuffix));
  for (const std::string& journal : journals) {
    // Alone only if its copy was not listed and is not there now either (a
    // backup started meanwhile may have made it).
    const std::string copy_path = journal.substr(0, journal.size() - kJournalSuffix.size());
    struct stat copy {};
    if (!copies.contains(copy_path) && ::lstat(copy_path.c_str(), &copy) != 0 && errno == ENOENT)
      remove_unheld_own_file(journal);
  }
}

// A new, empty, locked file beside the target for the copy; its descriptor
// (kept open until the copy is renamed or removed) holds the lock.
Result<std::pair<std::string, int>> partial_backup_file(const std::filesystem::path& dest) {
  // The target's name in full where it fits; the hidden name must stay
  // within the file system's limit of 255 bytes.
  std::string name = dest.filename().native().substr(0, 200);
  for (int tries = 0; tries < 8; ++tries) {
    std::string temp = (dest.parent_path() / ("." + name + std::string(kPartialMark) + "XXXXXX")).native();
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return err(std::strerror(errno));
    struct stat mine {}, named {};
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &mine) == 0 && ::stat(temp.c_str(), &named) == 0 &&
        mine.st_dev == named.st_dev && mine.st_ino == named.st_ino)
      return std::pair{temp, fd};
    // Another backup's clean-up took it between its creation and the lock.
    ::close(fd);
  }
  return err("cannot create a temporary file beside the backup");
}

}  // namespace

Status backup_database(Database& db, std::string_view dest_path) {
  // Renaming a copy over the open file (or its log, or the lock file) would
  // leave the writer writing to a file no longer there and the next start
  // reading a stranger.
  const std::filesystem::path dest{std::string(dest_path)};
  if (is_live_database_file(db.path(), dest)) return err(std::string(kBackupOverLiveDatabase));
  // The save dialog has asked before replacing a file. The copy goes to a
  // new file beside the target (the engine writes only into a new or empty
  // one) and is renamed over it, so the target is either the whole backup
  // or left as it was.
  remove_partial_backups(dest.parent_path());
  auto partial = partial_backup_file(dest);
  if (!partial.ok()) return std::move(partial).take_error();
  const std::string temp = partial->first;
  const int fd = partial->second;
  Status copied = [&]() -> Status {
    // One read transaction of a read connection: a consistent copy of the
    // last commit, while the tracker keeps writing.
    auto guard = db.read();
    auto stmt = guard->prepare("VACUUM INTO ?1");
    if (!stmt.ok()) return std::move(stmt).take_error();
    return stmt->bind(1, temp).run();
  }();
  if (copied.ok() && ::rename(temp.c_str(), dest.c_str()) != 0) copied = err(std::strerror(errno));
  if (!copied.ok()) ::unlink(temp.c_str());
  ::close(fd);
  return copied;
}

namespace {

// The triggers that keep the report digests, the event count and the
// applications' totals, run once per deleted event.
constexpr std::array<const char*, 3> kEventDeleteTriggers = {"report_buckets_event_delete", "event_totals_delete",
                                                            "app_totals_event_delete"};

// Deletes every event at once instead of row by row through the triggers
// above: they are set aside for the transaction (a rollback brings them back)
// and what they would have left is written directly: no digest of an hour that
// held events, a count of none, every application's total at zero.
Status clear_events(Conn& conn) {
  auto set_aside = set_triggers_aside(conn, kEventDeleteTriggers);
  if (!set_aside.ok()) return std::move(set_aside).take_error();
  // Without a delete trigger, and with the reference check off (see
  // clear_data), SQLite empties the table and its indexes whole.
  DW_TRY(conn.exec("DELETE FROM activity_events"));
  DW_TRY(conn.exec("DELETE FROM report_buckets"));
  DW_TRY(conn.exec("UPDATE event_totals SET events = 0"));
  DW_TRY(conn.exec("DELETE FROM app_totals"));
  DW_TRY(conn.exec("INSERT INTO app_totals (app_id, total_sec, last_end) SELECT app_id, 0, NULL FROM apps"));
  for (const auto& sql : *set_aside) DW_TRY(conn.exec(sql));
  return {};
}

// Compacting rewrites the whole file while the writer waits (the tracker
// included). It is worth that where the clear freed a real share of the file;
// a few freed pages are simply reused by later writes (and were overwritten
// as they were freed where the connection deletes securely).
constexpr std::int64_t kCompactFromFreedPercent = 10;

// Whether the pages free now, beyond the `free_before` free before the
// clear, are a real share of the file. Unknown: yes, as without the measure.
bool freed_a_real_share(Conn& conn, const Result<std::int64_t>& free_before) {
  auto pages = single_count(conn, "PRAGMA page_count");
  auto free_now = single_count(conn, "PRAGMA freelist_count");
  if (!pages.ok() || !free_now.ok() || !free_before.ok()) return true;
  return (*free_now - *free_before) * 100 >= *pages * kCompactFromFreedPercent;
}

}  // namespace

Status clear_data(Database& db, ClearScope scope) {
  auto guard = db.lock();
  // Two settings of the connection make SQLite delete the events row by row
  // and write every freed page: the reference check of each deleted event
  // (deleting events can break no reference, and every event is gone before
  // any application goes), and the overwriting of deleted content. A scope
  // with the events sets both aside and is always compacted after: the
  // compaction rewrites the file without the freed pages, their old content
  // included.
  const bool clears_events = scope != ClearScope::gamification;
  const std::optional<std::int64_t> secure_delete = [&]() -> std::optional<std::int64_t> {
    if (!clears_events) return std::nullopt;
    auto q = guard->prepare("PRAGMA secure_delete");
    if (!q.ok()) return std::nullopt;
    auto row = q->step();
    if (!row.ok() || !*row) return std::nullopt;
    return q->col_int(0);
  }();
  const auto free_before = single_count(guard.conn(), "PRAGMA freelist_count");
  (void)guard->exec("PRAGMA foreign_keys=OFF");
  if (secure_delete) (void)guard->exec("PRAGMA secure_delete=FAST");
  auto cleared = with_transaction(guard.conn(), [&](Conn& conn) -> Status {
    for (auto table : tables_of(scope)) {
      if (table == "activity_events")
        DW_TRY(clear_events(conn));
      else
        DW_TRY(conn.exec("DELETE FROM " + std::string(table)));
    }
    // Applications deleted after their events keep no total.
    if (scope == ClearScope::all) DW_TRY(conn.exec("DELETE FROM app_totals"));
    return {};
  });
  (void)guard->exec("PRAGMA foreign_keys=ON");
  if (secure_delete) (void)guard->exec(*secure_delete == 2 ? "PRAGMA secure_delete=FAST"
                                                           : "PRAGMA secure_delete=" + std::to_string(*secure_delete));
  DW_TRY(std::move(cleared));
  // The deletions are committed, which is what was asked: a failed
  // compaction only leaves the file at its old size.
  if (!clears_events && !freed_a_real_share(guard.conn(), free_before)) return {};
  // The compaction builds its copy in a file, not in memory: the copy can be
  // as large as the database.
  (void)guard->exec("PRAGMA temp_store=FILE");
  if (auto st = guard->exec("VACUUM"); !st.ok()) log::warn(log::kDatabase, "压缩数据库失败: " + st.error());
  (void)guard->exec("PRAGMA temp_store=MEMORY");
  // The compaction wrote the new file into the log: copy it back and cut the
  // log now rather than keep it at its largest until the next start.
  db.settle_checkpoints();
  if (auto st = guard->exec("PRAGMA wal_checkpoint(TRUNCATE)"); !st.ok())
    log::warn(log::kDatabase, "截断预写日志失败: " + st.error());
  return {};
}

Result<LocalDataCounts> get_local_data_counts(Database& db) {
  LocalDataCounts c;
  struct Entry {
    std::string_view table;
    std::int64_t LocalDataCounts::*field;
    bool absorb_failure;
  };
  const Entry entries[] = {
      {"apps", &LocalDataCounts::apps, false},
      {"categories", &LocalDataCounts::categories, false},
      {"activity_events", &LocalDataCounts::events, false},
      {"check_ins", &LocalDataCounts::check_ins, false},
      {"goals", &LocalDataCounts::goals, false},
      {"user_achievements", &LocalDataCounts::achievements, true},
      {"daily_agg", &LocalDataCounts::daily_aggs, false},
      {"heatmap_hourly", &LocalDataCounts::heatmap_hourly, false},
      {"rules", &LocalDataCounts::rules, false},
      {"streaks", &LocalDataCounts::streaks, false},
      {"point_logs", &LocalDataCounts::point_logs, false},
      {"user_level", &LocalDataCounts::user_levels, true},
      {"protection_shields", &LocalDataCounts::shields, false},
      {"goal_progress", &LocalDataCounts::goal_progress, false},
      {"user_app_categories", &LocalDataCounts::user_app_categories, false},
      {"shield_usage", &LocalDataCounts::shield_usage, false},
  };
  auto guard = db.lock();
  for (const auto& e : entries) {
    auto n = count_table_rows(guard.conn(), e.table);
    if (n.ok()) {
      c.*e.field = *n;
    } else if (!e.absorb_failure) {
      return std::move(n).take_error();
    }
  }
  return c;
}

}  // namespace dw
