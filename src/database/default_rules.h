// The classification rules shipped with the program. They are written into
// table `rules` at every start (see schema.h) with INSERT OR IGNORE, so a rule
// the user deleted comes back while one the user edited keeps the user's values.
#pragma once

#include <span>

namespace dw {

struct DefaultRule {
  const char* rule_id;
  const char* match_type;  // "process" or "domain"
  const char* pattern;
  const char* category_id;
  double score;
};

// The rules in insertion order.
std::span<const DefaultRule> default_rules();

}  // namespace dw
