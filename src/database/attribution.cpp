/*
 * Resolves each application to a single category id. load_attribution_inputs reads the enabled
 * process rules whose category row exists, folds their patterns to ASCII lower case, records each
 * pattern's byte set and sorts the rules, then reads the user pins. attribute_app checks the pin
 * first and then scans the sorted rules against the folded process and display names. A failing
 * query or step returns its error instead of partial inputs.
 */
#include "database/attribution.h"

#include <algorithm>

#include "database/database.h"

namespace dw {

namespace {

// Only the ASCII letters A to Z change, so bytes of multibyte characters stay as they are.
char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string folded(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = fold(c);
  return out;
}

// A 256-bit set of the byte values in s: c >> 6 picks one of the four words and c & 63 the bit, so
// byte 97 sets bit 33 of word 1.
std::array<std::uint64_t, 4> byte_set(std::string_view s) {
  std::array<std::uint64_t, 4> set{};
  for (unsigned char c : s) set[c >> 6] |= std::uint64_t{1} << (c & 63);
  return set;
}

// True when every byte of a is also in b; a pattern holding a byte the name lacks cannot be a
// substring, so find is skipped.
bool subset(const std::array<std::uint64_t, 4>& a, const std::array<std::uint64_t, 4>& b) {
  return (a[0] & ~b[0]) == 0 && (a[1] & ~b[1]) == 0 && (a[2] & ~b[2]) == 0 && (a[3] & ~b[3]) == 0;
}

}  // namespace

bool is_focus_category(std::string_view id) {
  return std::find(FOCUS_CATEGORY_IDS.begin(), FOCUS_CATEGORY_IDS.end(), id) != FOCUS_CATEGORY_IDS.end();
}

Result<AttributionInputs> load_attribution_inputs(Conn& conn) {
  AttributionInputs in;
  // The inner join drops rules whose category row is missing, and a NULL category_id matches no
  // row, so such rules are never loaded.
  auto rules = conn.cached(
      "SELECT r.rule_id, r.pattern, r.category_id FROM rules r JOIN categories c ON c.category_id = r.category_id "
      "WHERE r.match_type = 'process' AND r.enabled = 1");
  if (!rules.ok()) return std::move(rules).take_error();
  for (;;) {
    auto step = rules->step();
    if (!step.ok()) return std::move(step).take_error();
    if (!*step) break;
    // Rows without a rule id or pattern are skipped rather than failing the load.
    if (rules->is_null(0) || rules->is_null(1)) continue;
    AttributionInputs::Rule r;
    r.rule_id = rules->col_text(0);
    r.pattern = folded(rules->col_text(1));
    r.category_id = rules->col_text(2);
    r.bytes = byte_set(r.pattern);
    in.rules.push_back(std::move(r));
  }
  // Longest pattern first and equal lengths by smaller rule id, so the first rule that hits wins;
  // an empty pattern matches any name but sorts after all others.
  std::sort(in.rules.begin(), in.rules.end(), [](const auto& a, const auto& b) {
    if (a.pattern.size() != b.pattern.size()) return a.pattern.size() > b.pattern.size();
    return a.rule_id < b.rule_id;
  });
  auto pins = conn.cached("SELECT app_id, category_id FROM user_app_categories");
  if (!pins.ok()) return std::move(pins).take_error();
  for (;;) {
    auto step = pins->step();
    if (!step.ok()) return std::move(step).take_error();
    if (!*step) break;
    if (pins->is_null(0) || pins->is_null(1)) continue;
    // emplace keeps the first row read for a repeated app_id.
    in.pins.emplace(pins->col_text(0), pins->col_text(1));
  }
  return in;
}

std::string attribute_app(const AttributionInputs& in, std::string_view app_id, std::string_view process_name,
                          std::string_view display_name, std::string_view fallback) {
  // A pin matches the exact app_id and wins before any rule is tried.
  if (auto it = in.pins.find(app_id); it != in.pins.end()) return it->second;
  const std::string process = folded(process_name);
  const std::string display = folded(display_name);
  const auto process_bytes = byte_set(process);
  const auto display_bytes = byte_set(display);
  // Rules are sorted longest first, so the first hit is the answer.
  for (const auto& r : in.rules) {
    // For pattern "code" against process "vscode.exe", every byte is present and find locates it
    // at index 2, so the rule hits.
    if ((subset(r.bytes, process_bytes) && process.find(r.pattern) != std::string::npos) ||
        (subset(r.bytes, display_bytes) && display.find(r.pattern) != std::string::npos))
      return r.category_id;
  }
  // Reached when there is no pin and no rule matches either name.
  return std::string(fallback);
}

}  // namespace dw
