// Opening the application database at start-up: the connection, every table
// and index, the column migrations of older files and the seed rows.
#pragma once

#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/result.h"
#include "database/database.h"

namespace dw {

// Opens (creating when missing) the database file and brings it up to date:
// creates what is missing of the schema, adds migrated columns to older files,
// writes the protection-shield row, the default categories when there are none
// and the default rules that are missing. Every step is idempotent, so it runs
// at every start. Returns the first failing step's SQLite error.
Result<std::shared_ptr<Database>> create_database(const std::filesystem::path& path);

struct DefaultCategory {
  const char* category_id;
  const char* name;
  const char* color;
  double score_default;
};

// The categories written into an empty `categories` table, in insertion order.
std::span<const DefaultCategory> default_categories();

// Drops the named triggers (those that exist) and answers the statements that
// create them again, for a bulk write inside one transaction that keeps what
// the triggers keep by itself and then restores them.
Result<std::vector<std::string>> set_triggers_aside(Conn& conn, std::span<const char* const> names);

}  // namespace dw
