#pragma once
// Opening a link with the system's handler (browser or app store). Only web addresses and the
// one app-store scheme the game names are handed on; anything else is logged and refused, so
// a bad address in content never reaches a shell or an unknown handler.
#include <string>
#include <string_view>

namespace af {

class log_service;
class world;

class url_opener {
 public:
  virtual ~url_opener() = default;
  // The address has passed open_link's checks.
  virtual void open(const std::string& url) = 0;
};

// Headless runs: the link is only logged.
class logging_url_opener : public url_opener {
 public:
  explicit logging_url_opener(log_service& log) : log_(log) {}
  void open(const std::string& url) override;

 private:
  log_service& log_;
};

// Longest address handed on; store and web pages are far shorter.
inline constexpr std::size_t max_url_length = 2048;

// http://host..., https://host..., or store_scheme:rest (when store_scheme is not empty), with
// no spaces or control characters. Schemes compare without case.
bool is_openable_url(std::string_view url, std::string_view store_scheme);

// Hands the address to w.urls (logged only when there is none); false, with a log line, when
// the address is refused.
bool open_link(world& w, std::string_view url, std::string_view store_scheme);

}  // namespace af
