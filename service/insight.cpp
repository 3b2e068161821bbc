/*
 * Turns one week's figures, sent as a JSON body, into a short English or Chinese paragraph.
 * weekly_insight checks the body field by field and returns the first problem it finds, using
 * hours_field for the number checks. Once every field passes, it computes the focus share and
 * writes the totals, then the category list if there is one, then one line of advice chosen by the
 * share.
 */
#include "insight.h"

#include <fmt/format.h>

#include <cmath>
#include <vector>

namespace dws {
namespace {

using dw::err;
using dw::Json;

// One checked entry of topCategories, kept in the order the request gave.
struct CategoryHours {
  std::string name;
  double hours;
};

// where goes right after the field name, so a message reads "Field `hours` of topCategories[0]
// must not be negative"; top-level fields pass an empty suffix. Non-finite values get the negative
// message.
dw::Result<double> hours_field(const Json& obj, const char* key, const std::string& where) {
  const Json* v = dw::find_member(obj, key);
  if (!v) return err(fmt::format("Missing field `{}`{}", key, where));
  if (!v->is_number()) return err(fmt::format("Field `{}`{} must be a number", key, where));
  double h = v->get<double>();
  if (!std::isfinite(h) || h < 0) return err(fmt::format("Field `{}`{} must not be negative", key, where));
  return h;
}

// Always one decimal: 10 becomes "10.0", 7.5 stays "7.5".
std::string hours_text(double h) { return fmt::format("{:.1f}", h); }

}  // namespace

dw::Result<std::string> weekly_insight(const Json& body, InsightLanguage language) {
  if (!body.is_object()) return err("The request body must be a JSON object");
  const Json* week = dw::find_member(body, "week");
  if (!week) return err("Missing field `week`");
  if (!week->is_string()) return err("Field `week` must be a text");
  auto focus = hours_field(body, "totalFocusHours", "");
  if (!focus.ok()) return std::move(focus).take_error();
  auto active = hours_field(body, "totalActiveHours", "");
  if (!active.ok()) return std::move(active).take_error();
  const Json* top = dw::find_member(body, "topCategories");
  if (!top) return err("Missing field `topCategories`");
  if (!top->is_array()) return err("Field `topCategories` must be a list");
  std::vector<CategoryHours> categories;
  for (std::size_t i = 0; i < top->size(); ++i) {
    const Json& item = (*top)[i];
    std::string where = fmt::format(" of topCategories[{}]", i);
    if (!item.is_object()) return err(fmt::format("topCategories[{}] must be an object", i));
    const Json* name = dw::find_member(item, "name");
    if (!name || !name->is_string()) return err(fmt::format("Field `name`{} must be a text", where));
    auto hours = hours_field(item, "hours", where);
    if (!hours.ok()) return std::move(hours).take_error();
    categories.push_back({name->get<std::string>(), *hours});
  }

  const std::string& w = week->get_ref<const std::string&>();
  // Capped at 1, so focus above active reads as 100%. With no active time the share is 0 instead
  // of a division by zero. Example: 7.5 of 10 hours gives 0.75, printed as 75%.
  double share = *active > 0 ? std::min(1.0, *focus / *active) : 0.0;
  int percent = static_cast<int>(std::lround(share * 100));
  bool zh = language == InsightLanguage::Chinese;

  std::string text = zh ? fmt::format("{} 周你共活跃 {} 小时，其中专注 {} 小时，占 {}%。", w, hours_text(*active),
                                      hours_text(*focus), percent)
                        : fmt::format("In {} you were active for {} h and focused for {} h, {}% of your active time.",
                                      w, hours_text(*active), hours_text(*focus), percent);
  if (!categories.empty()) {
    std::string list;
    for (std::size_t i = 0; i < categories.size(); ++i) {
      // English puts commas between items and " and " before the last, so three items read "A, B
      // and C". Chinese uses one separator throughout. A single item gets no separator.
      if (i > 0) list += zh ? "、" : (i + 1 == categories.size() ? " and " : ", ");
      list += zh ? fmt::format("{}（{} 小时）", categories[i].name, hours_text(categories[i].hours))
                 : fmt::format("{} ({} h)", categories[i].name, hours_text(categories[i].hours));
    }
    text += zh ? fmt::format("时间主要花在{}。", list) : fmt::format(" Most of it went to {}.", list);
  }
  // The thresholds test the unrounded share, so 0.596 prints as 60% but still gets the middle
  // line.
  if (share >= 0.6) {
    text += zh ? "专注比例很高，保持现在的节奏。" : " A strong focus share: keep the rhythm that got you here.";
  } else if (share >= 0.4) {
    text += zh ? "专注比例尚可，每天再安排一段不被打扰的时间会更好。"
               : " A fair focus share: one more undisturbed block a day would lift it.";
  } else {
    text += zh ? "专注比例偏低，试试用专注模式屏蔽最常打断你的应用。"
               : " Focus ran low: try a focus session that blocks the apps that interrupt you most.";
  }
  return text;
}

}  // namespace dws
