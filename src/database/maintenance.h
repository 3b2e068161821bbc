// The database as a whole: its size and counts, a backup copy, clearing one
// group of tables, and the row counts of the synchronised tables. Table names
// are fixed words of the program; caller input only selects among them.
#pragma once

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
// parameter, never spliced into the SQL). The engine refuses a file that
// exists and is not empty.
Status backup_database(Database& db, std::string_view dest_path);

// Deletes every row of the scope's tables in one transaction, then compacts
// the file. A failed compaction is reported; the deletions stay.
Status clear_data(Database& db, ClearScope scope);

// Row counts of the sixteen synchronised tables. A failing count of
// user_achievements or user_level reads as 0; any other fails the whole call.
Result<LocalDataCounts> get_local_data_counts(Database& db);

}  // namespace dw
