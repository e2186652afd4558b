#pragma once
// Windowed runs: an address that passed open_link's checks goes to the system's handler (the
// browser, the store app) through SDL. Nothing here includes SDL.
#include "platform/host/url_opener.h"

namespace af {

class log_service;

class sdl_url_opener : public url_opener {
 public:
  explicit sdl_url_opener(log_service& log) : log_(log) {}
  // Logged first; a handler that fails is logged too, and the game goes on.
  void open(const std::string& url) override;

 private:
  log_service& log_;
};

}  // namespace af
