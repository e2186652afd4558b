#pragma once
// The page opens an address that passed open_link's checks in a new tab, cut off from the game
// (noopener). A browser has no app store to hand a store address to: only http and https go.
#include "platform/host/url_opener.h"

namespace af {

class browser_url_opener : public url_opener {
 public:
  explicit browser_url_opener(log_service& log) : log_(log) {}
  void open(const std::string& url) override;

 private:
  log_service& log_;
};

}  // namespace af
