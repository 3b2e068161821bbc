// Categories, the user's app-to-category pins, classification rules and the
// detected-applications list.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "database/database.h"
#include "records/tracking.h"

namespace dw {

// Ordered by sort_order, then name (binary).
Result<std::vector<Category>> get_categories(Database& db);
Status add_category(Database& db, const Category& c);
// Name, colour, score, icon, description and sort order; never the id or the custom flag.
Status update_category(Database& db, const Category& c);
// Moves the category's pins to the seeded fallback "cat_other", then deletes
// the category when it is a custom one; all or nothing.
Status delete_category(Database& db, std::string_view category_id);

// The seeded fallback category.
inline constexpr std::string_view kFallbackCategory = "cat_other";
// What the detected-applications list names an application that no pin or rule places.
inline constexpr std::string_view kDetectedUncategorised = "other";

Result<std::vector<UserAppCategory>> get_user_app_categories(Database& db);
// Upserts the pin; `now_text` becomes updated_at (and created_at of a new pin).
Status set_app_category(Database& db, std::string_view app_id, std::string_view category_id,
                        const std::optional<std::string>& custom_name, std::string_view now_text);

// Every application with its category, total time and last use, the largest total first.
Result<std::vector<DetectedApp>> get_detected_apps(Database& db);

// Rules. An empty category id is stored as NULL.
Status add_rule(Database& db, const Rule& rule);
Status update_rule(Database& db, const Rule& rule);
Status delete_rule(Database& db, std::string_view rule_id);
// Enabled rules scored -1.0 or lower, by rule id.
Result<std::vector<Rule>> load_blocking_rules(Database& db);

// Whether a rule of match type `match_type` with `pattern` hits the subject.
// A process rule hits an app id that contains the pattern; a domain rule hits
// a domain equal to the pattern or below it (x.com: x.com and a.x.com, not
// netflix.com); letter case is ignored; any other type never hits.
bool focus_pattern_hits(std::string_view match_type, std::string_view pattern, std::string_view app_id,
                        std::string_view domain);

// Whether any blocking rule hits the application or domain (none given: only
// process rules can hit).
bool is_distraction(const std::vector<Rule>& blocking, std::string_view app_id,
                    const std::optional<std::string>& domain);

}  // namespace dw
