#pragma once
// The desktop's image decoder: pictures decode on a worker thread of its own.
#include "platform/web/background_worker.h"
#include "platform/web/image_decoder.h"

namespace af {

class worker_image_decoder : public image_decoder {
 public:
  ticket submit(std::string bytes, const picture_limits& limits) override;
  std::vector<decoded> poll() override;

 private:
  ticket last_ = 0;
  std::vector<decoded> finished_;
  background_worker worker_;  // last: joins before finished_ goes
};

}  // namespace af
