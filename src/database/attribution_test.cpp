/*
 * Checks that load_attribution_inputs and attribute_app give each application one category: pins
 * beat rules, only enabled process rules with an existing category count, matching folds ASCII
 * case only and takes patterns literally, and equal-length patterns go to the smaller rule id.
 */
#include "database/attribution.h"

#include "database/report_test_util.h"

namespace dw {
namespace {

class Attribution : public testing::ReportDb {};

TEST_F(Attribution, OneCategoryPerApplication) {
  // cat_x exists so that the pin below names a real category.
  exec("INSERT INTO categories (category_id, name, color) VALUES ('cat_x', 'X', '#000000')");
  // 'Tie' and 'tie' fold to the same three-byte pattern, so only rule id order separates r_a from
  // r_b; r_focus has a NULL category, which the load's join drops.
  exec("INSERT INTO rules (rule_id, match_type, pattern, category_id, productivity_score, enabled) VALUES "
       "('r_off', 'process', 'Disabled', 'cat_media', 0, 0),"
       "('r_focus', 'process', 'Blocked', NULL, -1.0, 1),"
       "('r_b', 'process', 'Tie', 'cat_docs', 0, 1),"
       "('r_a', 'process', 'tie', 'cat_design', 0, 1),"
       "('r_dom', 'domain', 'Domainy', 'cat_media', 0, 1),"
       "('r_pct', 'process', 'a%b', 'cat_media', 0, 1),"
       "('r_umlaut', 'process', 'Ü', 'cat_media', 0, 1)");
  exec("INSERT INTO user_app_categories (app_id, category_id, created_at, updated_at) VALUES "
       "('pinned', 'cat_x', 'x', 'x')");
  auto g = db_->lock();
  auto in = load_attribution_inputs(g.conn());
  ASSERT_TRUE(in.ok()) << in.error();
  // Each case gives app id, process name, display name and expected category; a9 shows 'a%b' found
  // literally by find, and a10 shows that ü and Ü differ in their bytes because fold changes only
  // A to Z.
  struct Case {
    const char* app_id;
    const char* process;
    const char* display;
    const char* category;
  } cases[] = {
      {"pinned", "Code.exe", "Code", "cat_x"},                        // pin over rule
      {"a1", "WindowsTerminal.exe", "Terminal", "cat_dev"},           // longest pattern, one category
      {"a2", "VSCODE.EXE", "", "cat_dev"},                            // ASCII case folded
      {"a3", "Disabled.exe", "", "cat_other"},                        // disabled rule
      {"a4", "Blocked.exe", "", "cat_other"},                         // rule without category
      {"a5", "x.exe", "Figma Desktop", "cat_design"},                 // display name
      {"a6", "Tie.exe", "", "cat_design"},                            // equal lengths: smaller rule id
      {"a7", "Domainy.exe", "", "cat_other"},                         // domain rules never attribute
      {"a8", "axb.exe", "", "cat_other"},                             // the pattern is literal
      {"a9", "a%b.exe", "", "cat_media"},
      {"a10", "ü.exe", "", "cat_other"},                              // no Unicode folding
      {"a11", "unknown.bin", "Unknown", "cat_other"},
  };
  // The app id is streamed into the failure message so a failing case names itself.
  for (const auto& c : cases) EXPECT_EQ(attribute_app(*in, c.app_id, c.process, c.display), c.category) << c.app_id;
}

TEST_F(Attribution, RuleWhoseCategoryIsGoneDoesNotAttribute) {
  // With foreign keys off the rule can name a category that has no row.
  exec("PRAGMA foreign_keys = OFF");
  exec("INSERT INTO rules (rule_id, match_type, pattern, category_id, productivity_score) VALUES "
       "('r_gone', 'process', 'Orphaned Long Name', 'cat_gone', 0)");
  auto g = db_->lock();
  auto in = load_attribution_inputs(g.conn());
  ASSERT_TRUE(in.ok());
  // The orphaned pattern is the longest one in the name, yet the join dropped it, so a shorter
  // pattern found in "Code" decides the category.
  EXPECT_EQ(attribute_app(*in, "a", "Orphaned Long Name Code.exe", ""), "cat_dev");
}

}  // namespace
}  // namespace dw
