/*
 * Decides which links may leave the game and passes those on. is_openable_url only examines the
 * text; open_link runs that check first, warns and returns false on a refusal, and otherwise gives
 * the address to w.urls or to the log. The scheme sets what must follow: a host for http and
 * https, at least one character for the caller's store scheme.
 */
#include "platform/host/url_opener.h"

#include <algorithm>
#include <cctype>

#include "platform/core/log_service.h"
#include "platform/core/text_excerpt.h"
#include "platform/core/world.h"

namespace af {

namespace {
constexpr std::size_t url_excerpt_bytes = 120;

std::string lower(std::string_view s) {
  std::string out(s);
  // The lambda takes unsigned char because std::tolower is undefined for negative values other
  // than EOF.
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

bool printable_without_spaces(std::string_view s) {
  // Bytes from 0x7f up are refused too, so non-ASCII characters have to arrive percent-encoded.
  return std::all_of(s.begin(), s.end(), [](unsigned char c) { return c > ' ' && c < 0x7f; });
}

// A web address needs a host after "//": what is left of the authority once the user part
// (up to its last '@') and the port (from the ':' after the host) are taken off.
bool has_host(std::string_view rest) {
  if (!rest.starts_with("//")) return false;
  rest.remove_prefix(2);
  // "//u@h:80/x" shrinks to "u@h:80", then "h:80", then "h". "//u@:80" ends up empty and is
  // refused.
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos)
    authority.remove_prefix(at + 1);
  // A bracketed IPv6 host has colons of its own, so it is judged by its closing bracket; "[]" has
  // it at 1 and fails.
  if (authority.starts_with('[')) {
    const std::size_t close = authority.find(']');
    return close != std::string_view::npos && close > 1;
  }
  return !authority.substr(0, authority.find(':')).empty();
}
}  // namespace

void logging_url_opener::open(const std::string& url) {
  log_.info("open url " + text_excerpt(url, max_url_length));
}

bool is_openable_url(std::string_view url, std::string_view store_scheme) {
  if (url.empty() || url.size() > max_url_length || !printable_without_spaces(url)) return false;
  const std::size_t colon = url.find(':');
  if (colon == std::string_view::npos) return false;
  const std::string scheme = lower(url.substr(0, colon));
  const std::string_view rest = url.substr(colon + 1);
  if (scheme == "http" || scheme == "https") return has_host(rest);
  // Without the emptiness test an address such as ":x", whose scheme is empty, would match an
  // empty store scheme.
  return !store_scheme.empty() && scheme == lower(store_scheme) && !rest.empty();
}

bool open_link(world& w, std::string_view url, std::string_view store_scheme) {
  if (!is_openable_url(url, store_scheme)) {
    w.log.warning("link refused, not a web or store address: '" +
                  text_excerpt(url, url_excerpt_bytes) + "'");
    return false;
  }
  if (w.urls)
    w.urls->open(std::string(url));
  else
    w.log.info("open url " + text_excerpt(url, max_url_length));
  return true;
}

}  // namespace af
