// The page's transport: the browser's XMLHttpRequest through emscripten's fetch. Its answers
// arrive from the browser's event loop, between frames; pump() hands them on. The browser
// follows redirects itself, and its one timeout covers the whole request.
#include <emscripten/fetch.h>

#include <chrono>
#include <cstring>
#include <map>

#include "platform/host/url_opener.h"
#include "platform/web/web_transport.h"

namespace af {

namespace {
constexpr const char* form_headers[] = {"Content-Type", "application/x-www-form-urlencoded",
                                        nullptr};

class fetch_transport : public web_transport {
 public:
  ~fetch_transport() override {
    for (auto& [id, t] : transfers_) emscripten_fetch_close(t.fetch);
  }

  std::string start(transfer_id id, const std::string& url, const std::string* form_body,
             std::size_t max_bytes, web_timeouts timeouts) override;
  void drop(transfer_id id) override;
  std::vector<std::pair<transfer_id, web_exchange>> pump() override;

 private:
  struct transfer {
    fetch_transport* owner = nullptr;
    transfer_id id = 0;
    emscripten_fetch_t* fetch = nullptr;
    std::string body;  // the request's, kept while the browser sends it
    std::size_t max_bytes = 0;
    double timeout_seconds = 0;
    std::chrono::steady_clock::time_point started;
    bool ended = false;
    web_exchange result;
  };

  static transfer& of(emscripten_fetch_t* f) { return *static_cast<transfer*>(f->userData); }
  // Success and failure alike: a status of 400 and up comes as a failure, its page with it.
  static void finished(emscripten_fetch_t* f);
  static void progressed(emscripten_fetch_t* f);

  std::map<transfer_id, transfer> transfers_;
};

std::string fetch_transport::start(transfer_id id, const std::string& url, const std::string* form_body,
                            std::size_t max_bytes, web_timeouts timeouts) {
  if (!is_openable_url(url, "")) return "not an http or https address";
  transfer& t = transfers_[id];
  t.owner = this;
  t.id = id;
  t.max_bytes = max_bytes;
  t.timeout_seconds = timeouts.whole_seconds;
  t.started = std::chrono::steady_clock::now();
  emscripten_fetch_attr_t a;
  emscripten_fetch_attr_init(&a);
  std::strcpy(a.requestMethod, form_body ? "POST" : "GET");
  a.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
  a.timeoutMSecs = static_cast<unsigned long>(timeouts.whole_seconds * 1000);
  a.onsuccess = finished;
  a.onerror = finished;
  a.onprogress = progressed;
  a.userData = &t;
  if (form_body) {
    t.body = *form_body;
    a.requestHeaders = form_headers;
    a.requestData = t.body.data();
    a.requestDataSize = t.body.size();
  }
  t.fetch = emscripten_fetch(&a, url.c_str());
  if (t.fetch) return {};
  transfers_.erase(id);
  return "the browser refused the request";
}

// A reply that says or shows it is longer than the limit is cut off at the next pump.
void fetch_transport::progressed(emscripten_fetch_t* f) {
  transfer& t = of(f);
  if (t.ended) return;
  if (f->totalBytes > t.max_bytes || f->dataOffset > t.max_bytes) {
    t.ended = true;
    t.result.too_long = true;
  }
}

void fetch_transport::finished(emscripten_fetch_t* f) {
  transfer& t = of(f);
  if (t.ended) return;
  t.ended = true;
  if (f->status == 0) {
    const auto took = std::chrono::steady_clock::now() - t.started;
    const bool late = std::chrono::duration<double>(took).count() >= t.timeout_seconds;
    t.result.error = late ? "timed out after " +
                                std::to_string(static_cast<long>(t.timeout_seconds * 1000)) + " ms"
                          : "cannot reach the server";
    return;
  }
  t.result.status = f->status;
  if (f->numBytes > t.max_bytes) {
    t.result.too_long = true;
    return;
  }
  if (f->data) t.result.body.assign(f->data, static_cast<std::size_t>(f->numBytes));
}

void fetch_transport::drop(transfer_id id) {
  auto it = transfers_.find(id);
  if (it == transfers_.end()) return;
  emscripten_fetch_close(it->second.fetch);
  transfers_.erase(it);
}

std::vector<std::pair<web_transport::transfer_id, web_exchange>> fetch_transport::pump() {
  std::vector<std::pair<transfer_id, web_exchange>> ended;
  for (auto it = transfers_.begin(); it != transfers_.end();) {
    if (!it->second.ended) {
      ++it;
      continue;
    }
    emscripten_fetch_close(it->second.fetch);
    ended.emplace_back(it->first, std::move(it->second.result));
    it = transfers_.erase(it);
  }
  return ended;
}
}  // namespace

std::unique_ptr<web_transport> make_web_transport() { return std::make_unique<fetch_transport>(); }

}  // namespace af
