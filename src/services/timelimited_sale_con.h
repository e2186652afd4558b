#pragma once
// The schedule of a recurring time-limited sale of three coin packs: 48 schedule hours on sale,
// then at least 24 off; a sale whose three packs are all bought ends early and the next one is
// announced 24 hours ahead. Bookkeeping only: nothing in the game sells the packs.
#include <cstdint>
#include <string>

#include "platform/core/component.h"
#include "platform/core/handle.h"

namespace af {

class ui_label;

class timelimited_sale_con : public typed_component<timelimited_sale_con> {
 public:
  static constexpr const char* type_name = "timelimited_sale_con";
  static constexpr int sale_hours = 48;
  static constexpr int rest_hours = 24;
  static constexpr int announce_hours = 24;
  static constexpr int restart_seconds = 10;

  enum class phase { running, resting, announced, expired };

  std::string start_time;
  int hour_c = 0;
  int minute_c = 0;
  int sec_c = 0;
  int time_scale = 3600;  // seconds per schedule hour
  // Optional: shows the time left as h:mm:ss.
  ref<ui_label> time_uilabel;
  // The stored start last found not to be a date-time, so it is logged once, not every second.
  std::string refused_start_time;

  static void describe(describer<timelimited_sale_con>& d);
  void start() override;

  void tl_refresh_time();
  void tl_refresh_enter_button();
  bool tl_check_soldout() const;
  void tl_reset_iap();

  // t: seconds from now to the sale's start (0 or less once it has begun); s: time_scale.
  static phase phase_of(std::int64_t t, std::int64_t s);
};

}  // namespace af
