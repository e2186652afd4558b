/*
 * Carries reports from the host's thread to the scene. report queues them under a mutex, and a
 * world system calls deliver_reports before each frame, which empties the queue and sends each
 * report as a message to the object it names.
 */
#include "platform/host/android_host.h"

#include "platform/core/log_service.h"
#include "platform/core/text_excerpt.h"
#include "platform/core/world.h"

namespace af {

namespace {
class host_report_system : public world_system {
 public:
  void before_frame(world& w) override {
    if (w.host) w.host->deliver_reports(w);
  }
};
}  // namespace

void android_host::report(std::string object_name, std::string method, std::string arg) {
  std::lock_guard lock(mutex_);
  reports_.push_back({std::move(object_name), std::move(method), std::move(arg)});
}

void android_host::deliver_reports(world& w) {
  // Runs before the lock is taken, since an override may call report, which locks the same
  // non-recursive mutex.
  before_delivery();
  std::vector<pending_report> due;
  {
    std::lock_guard lock(mutex_);
    // The swap keeps the lock short: receivers run without it and may call report themselves.
    due.swap(reports_);
  }
  // Reports sent while these run wait for the next frame.
  for (pending_report& r : due) {
    scene_object* receiver = w.find(r.object_name);
    if (!receiver) {
      w.log.warning("host report " + text_excerpt(r.method) + " for missing object " +
                    text_excerpt(r.object_name));
      continue;
    }
    w.send_message(*receiver, r.method, std::move(r.arg));
  }
}

void attach_android_host(world& w, android_host& host) {
  w.host = &host;
  // The system reads w.host every frame, so attaching another host needs only the new pointer; a
  // second system would deliver twice per frame.
  if (!w.system<host_report_system>()) w.add_system(std::make_unique<host_report_system>());
}

std::string host_call_text(std::string_view method, const std::vector<std::string>& args) {
  std::string text = "host " + std::string(method) + "(";
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i > 0) text += ", ";
    text += '"' + args[i] + '"';
  }
  return text + ")";
}

}  // namespace af
