// The JSON value model shared by every record writer and reader.
//
// Values are nlohmann's ordered_json: object keys keep insertion order (records
// write their fields in declaration order), and integer, unsigned and float
// tokens stay distinct. parse_json keeps repeated keys of one object as
// separate members, in order, so record readers can refuse them; look members
// up with the helpers below rather than operator[] on parsed input.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

#include "core/result.h"

namespace dw {

using Json = nlohmann::ordered_json;

// Parses one JSON text. White space may surround the value; anything else
// after it is an error. Nesting deeper than 128 levels is refused.
Result<Json> parse_json(std::string_view text);

// Compact form: no white space at all.
std::string to_compact(const Json& value);
// Two-space indented form, no trailing line break.
std::string to_pretty(const Json& value);

// A fragment of JSON text that the writers below copy verbatim: a result part
// written once as text (an application's record repeated over thousands of
// items) instead of as a tree. The text must be one valid compact JSON value.
// Readers of a tree see it as a binary value.
Json raw_json(std::string_view text);

// Appends a 64-bit float in its shortest round-trip form, always with a
// fraction or an exponent ("1.0", "1e16", "1.5e-7"); NaN and infinities as null.
void append_f64(std::string& out, double value);
std::string format_f64(double value);

// Appends a JSON string literal with the minimal escapes. Every text the
// writers produce is valid UTF-8: each ill-formed part of the input (its
// maximal subpart, as a browser's decoder counts it) is written as U+FFFD.
void append_json_string(std::string& out, std::string_view text);

// Leaves one member per key in every object of the tree: the last value
// given for a key, at the place of its first, as a browser's JSON.parse does.
void keep_last_members(Json& value);

// The first member named key of a parsed object, or nullptr.
const Json* find_member(const Json& object, std::string_view key);

}  // namespace dw
