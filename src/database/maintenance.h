// The database as a whole: its size and counts, a backup copy, clearing one
// group of tables, and the row counts of the synchronised tables. Table names
// are fixed words of the program; caller input only selects among them.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "core/result.h"
#include "database/database.h"
#include "records/sync.h"

namespace dw {

enum class ClearScope { activity, gamification, all };

// The scope named exactly (case and blanks count), or nothing.
std::optional<ClearScope> parse_clear_scope(std::string_view text);

// Never fails: a value that cannot be read is 0.
DatabaseInfo get_database_info(Database& db);

// A complete, compacted copy of the live database at dest_path (bound as a
// parameter, never spliced into the SQL), written from a read connection so
// the writer goes on meanwhile. A path that leads to the open database, one
// of its side files or the lock file beside it is refused with
// kBackupOverLiveDatabase and nothing is written. A hidden partial copy that
// an earlier backup left in the target's folder (the program was killed
// during the copy) is removed, with the journal it was written through.
Status backup_database(Database& db, std::string_view dest_path);

// The refusal's text; the front end recognises it.
inline constexpr std::string_view kBackupOverLiveDatabase = "不能覆盖正在使用的数据库文件";

// Whether `dest` is the database at `db_path`, one of its side files (-wal,
// -shm, -journal) or the one-copy lock file beside it: the same file, the
// same path once relative parts and symbolic links are resolved, or one of
// those names in the database's folder reached by any path (a second mount).
bool is_live_database_file(const std::filesystem::path& db_path, const std::filesystem::path& dest);

// Deletes every row of the scope's tables in one transaction, then compacts
// the file: always after the events went (activity, all), otherwise only
// when the clear freed a tenth of the file or more, since the compaction
// rewrites the whole file while the writer waits. A failed compaction is
// logged; the deletions stay.
Status clear_data(Database& db, ClearScope scope);

// Row counts of the sixteen synchronised tables. A failing count of
// user_achievements or user_level reads as 0; any other fails the whole call.
Result<LocalDataCounts> get_local_data_counts(Database& db);

}  // namespace dw
