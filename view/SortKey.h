// The list's text order: the cell texts compared as Shift-JIS (CP932)
// multibyte strings, character by character. A single-byte character ranks
// by its byte, a double-byte one by lead byte * 256 + trail byte, so ASCII
// and half-width katakana come before every double-byte character.
// Characters CP932 cannot encode rank after all others, by code point.
#pragma once

#include <cstdint>
#include <string>

#include <QStringView>

namespace kadrune::view {

// The rank of one character (a Unicode code point).
uint32_t Cp932Rank(char32_t ch);

// The ranks of a text's characters, ready to be compared as a whole:
// lexicographically, a text that is the beginning of another first.
std::u32string SortKey(QStringView text);

// Whether the double-byte ranks come from a real CP932 table. Without one,
// every character outside ASCII and half-width katakana ranks by code point
// after them.
bool HaveCp932Table();

} // namespace kadrune::view
