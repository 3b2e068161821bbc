// Writers for the value kinds that many records share: optional texts as null,
// instants in their JSON form, lists element by element.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/json.h"
#include "core/time.h"

namespace dw {

inline Json json_opt_text(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

inline Json json_timestamp(Timestamp t) { return Json(timestamp_json_text(t)); }

inline Json json_opt_timestamp(const std::optional<Timestamp>& t) {
  return t ? json_timestamp(*t) : Json(nullptr);
}

template <class T>
Json json_opt(const std::optional<T>& v) {
  return v ? Json(*v) : Json(nullptr);
}

inline Json json_text_list(const std::vector<std::string>& items) {
  Json out = Json::array();
  for (const auto& item : items) out.push_back(item);
  return out;
}

// A list of records, element by element with the record's writer (found by
// argument-dependent lookup).
template <class T>
Json to_json_list(const std::vector<T>& items) {
  Json out = Json::array();
  for (const auto& item : items) out.push_back(to_json(item));
  return out;
}

}  // namespace dw
