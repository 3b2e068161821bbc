// The weekly insight: a short comment on one week's focus and activity hours,
// written from the figures the application sends.
#pragma once

#include <string>

#include "core/json.h"
#include "core/result.h"

namespace dws {

enum class InsightLanguage { English, Chinese };

// body: {week: text, totalFocusHours: number, totalActiveHours: number,
//        topCategories: [{name: text, hours: number}]}.
// Refuses a body of another shape with a message naming the field.
dw::Result<std::string> weekly_insight(const dw::Json& body, InsightLanguage language);

}  // namespace dws
