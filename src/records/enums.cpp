#include "records/enums.h"

#include "records/reader.h"

namespace dw {

std::optional<std::size_t> enum_index_by_name(std::string_view text, std::span<const std::string_view> names) {
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i] == text) return i;
  return std::nullopt;
}

Result<std::size_t> read_enum_index(const Json& v, std::span<const std::string_view> names) {
  const std::string* name = nullptr;
  const Json* payload = nullptr;
  if (v.is_string()) {
    name = &v.get_ref<const std::string&>();
  } else if (v.is_object()) {
    const auto& members = v.get_ref<const Json::object_t&>();
    if (members.size() != 1) return invalid_value(v, "map with a single key");
    name = &members.begin()->first;
    payload = &members.begin()->second;
  } else {
    return invalid_type(v, "string or map");
  }
  auto index = enum_index_by_name(*name, names);
  if (!index) {
    std::string expected = "one of ";
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (i > 0) expected += ", ";
      expected += '`';
      expected += names[i];
      expected += '`';
    }
    return err("unknown variant `" + quoted_part(*name) + "`, expected " + expected);
  }
  if (payload && !payload->is_null()) return invalid_type(*payload, "unit");
  return *index;
}

std::optional<std::size_t> enum_index_from_json_name(std::string_view stored,
                                                      std::span<const std::string_view> names) {
  std::string quoted;
  quoted.reserve(stored.size() + 2);
  quoted += '"';
  quoted += stored;
  quoted += '"';
  auto parsed = parse_json(quoted);
  if (!parsed) return std::nullopt;
  auto index = read_enum_index(*parsed, names);
  if (!index) return std::nullopt;
  return *index;
}

std::optional<CheckInTier> parse_check_in_tier(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  return enum_from_json_name<CheckInTier>(*text);
}

}  // namespace dw
