#pragma once
// A short, printable quote of text that came from outside (a flag, a script line), for error
// messages: bytes outside printable ASCII (and the backslash) as \xNN, cut with "..." where the
// quote would grow past `max_bytes`.
#include <cstddef>
#include <string>
#include <string_view>

namespace af {

inline constexpr std::size_t excerpt_bytes = 40;

std::string text_excerpt(std::string_view text, std::size_t max_bytes = excerpt_bytes);

}  // namespace af
