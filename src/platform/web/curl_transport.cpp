// The desktop's transport: libcurl's multi interface, run by a thread of its own. A reply's
// bytes are received, copied and grown into its body there, so a large one arriving costs the
// frames nothing; a frame only takes the transfers that ended.
#include <algorithm>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/web/curl_library.h"
#include "platform/web/web_transport.h"

namespace af {

namespace {
constexpr long max_redirects = 3;
constexpr const char* web_protocols = "http,https";
// Loopback never goes through a proxy.
constexpr const char* no_proxy_hosts = "127.0.0.1,localhost";
// The longest the thread sleeps with nothing to do; a new request or the end wakes it sooner.
constexpr int idle_wait_ms = 1000;

long milliseconds(double seconds) { return static_cast<long>(seconds * 1000); }

// Set by the first request that opened the library; every other call comes after one.
const curl_library* loaded = nullptr;
const curl_library& curl() { return *loaded; }

class curl_transport : public web_transport {
 public:
  ~curl_transport() override {
    if (!multi_) return;
    worker_.request_stop();
    curl().multi_wakeup(multi_);
    worker_.join();
    for (auto& t : transfers_) curl().multi_remove_handle(multi_, t->easy);
    transfers_.clear();
    incoming_.clear();
    curl().multi_cleanup(multi_);
  }

  std::string start(transfer_id id, const std::string& url, const std::string* form_body,
             std::size_t max_bytes, web_timeouts timeouts) override;
  void drop(transfer_id id) override;
  std::vector<std::pair<transfer_id, web_exchange>> pump() override;

 private:
  struct transfer {
    transfer_id id = 0;
    CURL* easy = nullptr;
    std::string body;
    std::size_t max_bytes = 0;
    bool too_long = false;
    char error[CURL_ERROR_SIZE] = {};

    ~transfer() {
      if (easy) curl().easy_cleanup(easy);
    }

    static std::size_t write(char* data, std::size_t size, std::size_t count, void* self) {
      auto* t = static_cast<transfer*>(self);
      const std::size_t n = size * count;
      if (t->body.size() + n > t->max_bytes) {
        t->too_long = true;
        return 0;  // ends the transfer
      }
      t->body.append(data, n);
      return n;
    }
  };

  // Empty when libcurl is ready; else why not.
  std::string open();
  web_exchange result(transfer& t, CURLcode code);

  // The thread's side.
  void run(std::stop_token stop);
  void take_requests();
  void collect_ended();

  CURLM* multi_ = nullptr;
  // Between the frames and the thread, under the mutex.
  std::mutex mutex_;
  std::vector<std::unique_ptr<transfer>> incoming_;  // set up, not yet running
  std::vector<transfer_id> dropped_;
  std::vector<std::pair<transfer_id, web_exchange>> ended_;
  // The thread's own.
  std::vector<std::unique_ptr<transfer>> transfers_;
  std::jthread worker_;
};

// With the first request: a run that asks for nothing (headless ones, most tests) skips the
// library's loading and start-up, its TLS set-up among them.
std::string curl_transport::open() {
  if (multi_) return {};
  std::string error;
  loaded = curl_library::open(error);
  if (!loaded) return error;
  static const bool initialised = curl().global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  (void)initialised;
  multi_ = curl().multi_init();
  if (!multi_) return "libcurl has no memory for its transfers";
  worker_ = std::jthread([this](std::stop_token stop) { run(stop); });
  return {};
}

std::string curl_transport::start(transfer_id id, const std::string& url, const std::string* form_body,
                           std::size_t max_bytes, web_timeouts timeouts) {
  if (std::string error = open(); !error.empty()) return error;
  auto t = std::make_unique<transfer>();
  t->id = id;
  t->easy = curl().easy_init();
  if (!t->easy) return "libcurl has no memory for the transfer";
  t->max_bytes = max_bytes;
  CURL* e = t->easy;
  if (form_body) {
    curl().easy_setopt(e, CURLOPT_POSTFIELDSIZE, static_cast<long>(form_body->size()));
    curl().easy_setopt(e, CURLOPT_COPYPOSTFIELDS, form_body->c_str());
  }
  curl().easy_setopt(e, CURLOPT_URL, url.c_str());
  curl().easy_setopt(e, CURLOPT_PROTOCOLS_STR, web_protocols);
  curl().easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, web_protocols);
  curl().easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  curl().easy_setopt(e, CURLOPT_MAXREDIRS, max_redirects);
  curl().easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, milliseconds(timeouts.connect_seconds));
  curl().easy_setopt(e, CURLOPT_TIMEOUT_MS, milliseconds(timeouts.whole_seconds));
  curl().easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl().easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  curl().easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl().easy_setopt(e, CURLOPT_NOPROXY, no_proxy_hosts);
  curl().easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(max_bytes));
  curl().easy_setopt(e, CURLOPT_WRITEFUNCTION, &transfer::write);
  curl().easy_setopt(e, CURLOPT_WRITEDATA, t.get());
  curl().easy_setopt(e, CURLOPT_ERRORBUFFER, t->error);
  curl().easy_setopt(e, CURLOPT_PRIVATE, t.get());
  {
    std::lock_guard lock(mutex_);
    incoming_.push_back(std::move(t));
  }
  curl().multi_wakeup(multi_);
  return {};
}

// A reply that has ended already goes with the drop: the frames pump only while a transfer is
// pending, so it would otherwise be held until the next request.
void curl_transport::drop(transfer_id id) {
  {
    std::lock_guard lock(mutex_);
    dropped_.push_back(id);
    std::erase_if(ended_, [id](const auto& e) { return e.first == id; });
  }
  curl().multi_wakeup(multi_);
}

std::vector<std::pair<web_transport::transfer_id, web_exchange>> curl_transport::pump() {
  std::lock_guard lock(mutex_);
  return std::exchange(ended_, {});
}

void curl_transport::run(std::stop_token stop) {
  while (!stop.stop_requested()) {
    take_requests();
    int running = 0;
    curl().multi_perform(multi_, &running);
    collect_ended();
    curl().multi_poll(multi_, nullptr, 0, idle_wait_ms, nullptr);
  }
}

void curl_transport::take_requests() {
  std::vector<std::unique_ptr<transfer>> fresh;
  std::vector<transfer_id> dropped;
  {
    std::lock_guard lock(mutex_);
    fresh.swap(incoming_);
    dropped.swap(dropped_);
  }
  for (auto& t : fresh) {
    if (CURLMcode added = curl().multi_add_handle(multi_, t->easy); added != CURLM_OK) {
      web_exchange x;
      x.error = "libcurl refused the transfer (multi error " + std::to_string(added) + ")";
      std::lock_guard lock(mutex_);
      ended_.emplace_back(t->id, std::move(x));
      continue;
    }
    transfers_.push_back(std::move(t));
  }
  for (transfer_id id : dropped)
    std::erase_if(transfers_, [&](const std::unique_ptr<transfer>& t) {
      if (t->id != id) return false;
      curl().multi_remove_handle(multi_, t->easy);
      return true;
    });
}

void curl_transport::collect_ended() {
  int left = 0;
  while (CURLMsg* m = curl().multi_info_read(multi_, &left)) {
    if (m->msg != CURLMSG_DONE) continue;
    transfer* t = nullptr;
    curl().easy_getinfo(m->easy_handle, CURLINFO_PRIVATE, &t);
    const CURLcode code = m->data.result;
    curl().multi_remove_handle(multi_, m->easy_handle);
    web_exchange x = result(*t, code);
    {
      std::lock_guard lock(mutex_);
      // Dropped since this loop took its requests: nobody will pump it.
      if (std::find(dropped_.begin(), dropped_.end(), t->id) == dropped_.end())
        ended_.emplace_back(t->id, std::move(x));
    }
    std::erase_if(transfers_, [t](const std::unique_ptr<transfer>& p) { return p.get() == t; });
  }
}

web_exchange curl_transport::result(transfer& t, CURLcode code) {
  web_exchange x;
  if (t.too_long || code == CURLE_FILESIZE_EXCEEDED) {
    x.too_long = true;
    return x;
  }
  if (code != CURLE_OK) {
    x.error = t.error[0] ? t.error : curl().easy_strerror(code);
    return x;
  }
  curl().easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &x.status);
  x.body = std::move(t.body);
  return x;
}
}  // namespace

std::unique_ptr<web_transport> make_web_transport() { return std::make_unique<curl_transport>(); }

}  // namespace af
