// The user's settings record (row "main" of `settings`) and the free
// key-value entries that share the table.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "database/database.h"
#include "records/tracking.h"

namespace dw {

// The stored record; the defaults when none is stored or it does not read.
Settings load_settings(Database& db);
Status save_settings(Database& db, const Settings& settings);

// The key that holds the settings record; the key-value writer refuses it.
inline constexpr std::string_view kSettingsKey = "main";

Result<std::optional<std::string>> get_kv_setting(Database& db, std::string_view key);
// Refuses kSettingsKey: a free entry must not replace the settings record.
Status set_kv_setting(Database& db, std::string_view key, std::string_view value);

}  // namespace dw
