// How the argument readers describe a JSON value in their refusal texts:
// "integer `5`", "floating point `2.5`", "boolean `true`", "string \"x\"",
// "null", "sequence", "map".
#pragma once

#include <string>
#include <string_view>

#include "core/json.h"

namespace dw {

std::string describe_value(const Json& v);
// "invalid type: {found}, expected {expected}"
std::string invalid_type_text(const Json& v, std::string_view expected);

}  // namespace dw
