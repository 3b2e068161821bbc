// The one category attribution of an application, shared by every report,
// the export, the day totals and the detected-applications list.
//
// An application's category is its user pin; else the category of the
// enabled process rule with the longest pattern found in its process name or
// display name (ASCII letters compared without case, the pattern taken
// literally), among rules whose category exists, ties going to the smaller
// rule id; else "cat_other". Each application gets exactly one category, so a
// second of activity is never counted twice.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/result.h"

namespace dw {

class Conn;

inline constexpr std::array<std::string_view, 3> FOCUS_CATEGORY_IDS = {"cat_dev", "cat_design", "cat_docs"};
inline constexpr std::string_view FALLBACK_CATEGORY_ID = "cat_other";

bool is_focus_category(std::string_view category_id);

struct TransparentHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
template <class V>
using TextMap = std::unordered_map<std::string, V, TransparentHash, std::equal_to<>>;

// The tables the attribution reads: enabled process rules whose category
// exists (longest pattern first, then rule id), the pins and the category ids.
struct AttributionInputs {
  struct Rule {
    std::string rule_id;
    std::string pattern;  // ASCII-folded to lower case
    std::string category_id;
    std::array<std::uint64_t, 4> bytes{};  // the set of bytes of the pattern
  };
  std::vector<Rule> rules;
  TextMap<std::string> pins;  // app_id -> category_id
};

Result<AttributionInputs> load_attribution_inputs(Conn& conn);

// The category id of one application (see the header comment); `fallback`
// when neither a pin nor a rule places it.
std::string attribute_app(const AttributionInputs& in, std::string_view app_id, std::string_view process_name,
                          std::string_view display_name, std::string_view fallback = FALLBACK_CATEGORY_ID);

}  // namespace dw
