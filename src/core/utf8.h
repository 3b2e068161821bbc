// UTF-8 checks and repair for text from outside: file names, /proc, window
// properties and database rows are bytes, and not every byte string is text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace dw {

// The length of the well-formed UTF-8 sequence that starts at text[i] (a byte
// of 0x80 or above), or, for an ill-formed one, the negated length of its
// maximal subpart: the bytes one U+FFFD stands for, as a browser's decoder
// counts them.
std::ptrdiff_t utf8_sequence(std::string_view text, std::size_t i);

bool is_valid_utf8(std::string_view text);

// The text with each ill-formed part (its maximal subpart) replaced by
// U+FFFD; valid text comes back unchanged.
std::string valid_utf8(std::string_view text);

}  // namespace dw
