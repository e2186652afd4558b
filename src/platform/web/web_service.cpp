#include "platform/web/web_service.h"

#include <algorithm>

#include "platform/web/background_worker.h"
#include "platform/web/curl_library.h"
#include "platform/web/worker_image_decoder.h"

namespace af {

namespace {
constexpr long max_redirects = 3;
constexpr const char* web_protocols = "http,https";
// Loopback never goes through a proxy.
constexpr const char* no_proxy_hosts = "127.0.0.1,localhost";

CURLM* as_multi(void* m) { return static_cast<CURLM*>(m); }

// Set by the first request that opened the library; every other call comes after one.
const curl_library* loaded = nullptr;
const curl_library& curl() { return *loaded; }

long milliseconds(double seconds) { return static_cast<long>(seconds * 1000); }

std::shared_ptr<web_reply> failed(std::string error) {
  auto r = std::make_shared<web_reply>();
  r->done = true;
  r->error = std::move(error);
  return r;
}

std::string form_body(CURL* easy, const std::vector<web_field>& fields) {
  std::string body;
  auto escaped = [easy](const std::string& s) {
    char* e = curl().easy_escape(easy, s.data(), static_cast<int>(s.size()));
    std::string out = e ? e : "";
    curl().free(e);
    return out;
  };
  for (const web_field& f : fields) {
    if (!body.empty()) body += '&';
    body += escaped(f.name) + "=" + escaped(f.value);
  }
  return body;
}

}  // namespace

struct web_service::transfer {
  CURL* easy = nullptr;
  std::weak_ptr<web_reply> reply;
  std::string body;
  std::size_t max_bytes = 0;
  bool too_long = false;
  bool picture = false;
  picture_limits limits;
  reply_reader read;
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

web_service::web_service(web_timeouts timeouts)
    : timeouts_(timeouts),
      pictures_(std::make_unique<worker_image_decoder>()),
      readers_(std::make_unique<background_worker>()) {}

// With the first request: a run that asks for nothing (headless ones, most tests) skips the
// library's loading and start-up, its TLS set-up among them.
bool web_service::open(std::string& error) {
  if (multi_) return true;
  loaded = curl_library::open(error);
  if (!loaded) return false;
  static const bool initialised = curl().global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  (void)initialised;
  multi_ = curl().multi_init();
  return multi_ != nullptr;
}

web_service::~web_service() {
  if (!multi_) return;
  for (auto& t : transfers_) curl().multi_remove_handle(as_multi(multi_), t->easy);
  transfers_.clear();
  curl().multi_cleanup(as_multi(multi_));
}

web_request web_service::start(std::unique_ptr<transfer> t, const std::string& url) {
  CURL* e = t->easy;
  curl().easy_setopt(e, CURLOPT_URL, url.c_str());
  curl().easy_setopt(e, CURLOPT_PROTOCOLS_STR, web_protocols);
  curl().easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, web_protocols);
  curl().easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  curl().easy_setopt(e, CURLOPT_MAXREDIRS, max_redirects);
  curl().easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, milliseconds(timeouts_.connect_seconds));
  curl().easy_setopt(e, CURLOPT_TIMEOUT_MS, milliseconds(timeouts_.whole_seconds));
  curl().easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl().easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  curl().easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl().easy_setopt(e, CURLOPT_NOPROXY, no_proxy_hosts);
  curl().easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t->max_bytes));
  curl().easy_setopt(e, CURLOPT_WRITEFUNCTION, &transfer::write);
  curl().easy_setopt(e, CURLOPT_WRITEDATA, t.get());
  curl().easy_setopt(e, CURLOPT_ERRORBUFFER, t->error);
  curl().easy_setopt(e, CURLOPT_PRIVATE, t.get());
  auto reply = std::make_shared<web_reply>();
  t->reply = reply;
  if (curl().multi_add_handle(as_multi(multi_), e) != CURLM_OK)
    return web_request(failed("cannot start"));
  transfers_.push_back(std::move(t));
  return web_request(reply);
}

web_request web_service::post_form(const std::string& url, const std::vector<web_field>& fields,
                                   std::size_t max_bytes, reply_reader read) {
  std::string error;
  if (!open(error)) return web_request(failed("cannot start: " + error));
  auto t = std::make_unique<transfer>();
  t->easy = curl().easy_init();
  if (!t->easy) return web_request(failed("cannot start"));
  t->max_bytes = max_bytes;
  t->read = std::move(read);
  const std::string body = form_body(t->easy, fields);
  curl().easy_setopt(t->easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
  curl().easy_setopt(t->easy, CURLOPT_COPYPOSTFIELDS, body.c_str());
  return start(std::move(t), url);
}

web_request web_service::get_picture(const std::string& url, picture_limits limits) {
  std::string error;
  if (!open(error)) return web_request(failed("cannot start: " + error));
  auto t = std::make_unique<transfer>();
  t->easy = curl().easy_init();
  if (!t->easy) return web_request(failed("cannot start"));
  t->max_bytes = limits.max_bytes;
  t->picture = true;
  t->limits = limits;
  return start(std::move(t), url);
}

void web_service::drop_abandoned() {
  std::erase_if(transfers_, [this](const std::unique_ptr<transfer>& t) {
    if (!t->reply.expired()) return false;
    curl().multi_remove_handle(as_multi(multi_), t->easy);
    return true;
  });
}

void web_service::pump() {
  drop_abandoned();
  if (!transfers_.empty()) {
    int running = 0;
    curl().multi_perform(as_multi(multi_), &running);
    int left = 0;
    while (CURLMsg* m = curl().multi_info_read(as_multi(multi_), &left)) {
      if (m->msg != CURLMSG_DONE) continue;
      transfer* t = nullptr;
      curl().easy_getinfo(m->easy_handle, CURLINFO_PRIVATE, &t);
      const CURLcode result = m->data.result;
      curl().multi_remove_handle(as_multi(multi_), m->easy_handle);
      finish(*t, result);
      std::erase_if(transfers_, [t](const std::unique_ptr<transfer>& p) { return p.get() == t; });
    }
  }
  readers_->hand_back();
  hand_out_pictures();
}

void web_service::finish(transfer& t, int result) {
  std::shared_ptr<web_reply> reply = t.reply.lock();
  if (!reply) return;
  const auto code = static_cast<CURLcode>(result);
  long status = 0;
  curl().easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
  if (t.too_long || code == CURLE_FILESIZE_EXCEEDED) {
    reply->error = "reply longer than " + std::to_string(t.max_bytes) + " bytes";
  } else if (code != CURLE_OK) {
    reply->error = t.error[0] ? t.error : curl().easy_strerror(code);
  } else if (status >= 400) {
    // An error page often says why; a form's caller may log it. A picture's is never used.
    reply->error = "HTTP status " + std::to_string(status);
    if (!t.picture) reply->text = std::move(t.body);
  } else if (t.picture) {
    decoding_.push_back({pictures_->submit(std::move(t.body), t.limits), reply});
    return;
  } else if (t.read) {
    read_off_frame(std::move(t.body), std::move(t.read), reply);
    return;
  } else {
    reply->text = std::move(t.body);
  }
  reply->done = true;
}

void web_service::read_off_frame(std::string text, reply_reader read,
                                 std::weak_ptr<web_reply> reply) {
  struct reading {
    std::string text;
    std::string error;
  };
  auto r = std::make_shared<reading>();
  r->text = std::move(text);
  ++reading_;
  readers_->submit([r, read = std::move(read)] { r->error = read(r->text); },
                   [this, r, reply = std::move(reply)] {
                     --reading_;
                     std::shared_ptr<web_reply> to = reply.lock();
                     if (!to) return;
                     to->text = std::move(r->text);
                     to->read_error = std::move(r->error);
                     to->done = true;
                   });
}

void web_service::hand_out_pictures() {
  for (image_decoder::decoded& d : pictures_->poll()) {
    auto at = std::find_if(decoding_.begin(), decoding_.end(),
                           [&d](const decoding& p) { return p.id == d.id; });
    if (at == decoding_.end()) continue;
    std::shared_ptr<web_reply> reply = at->reply.lock();
    decoding_.erase(at);
    if (!reply) continue;
    reply->picture = std::move(d.picture);
    reply->error = std::move(d.error);
    reply->done = true;
  }
}

web_request post_form(world& w, const std::string& url, const std::vector<web_field>& fields,
                      std::size_t max_bytes, reply_reader read) {
  if (auto* web = w.system<web_service>())
    return web->post_form(url, fields, max_bytes, std::move(read));
  return web_request(failed("no web service"));
}

web_request get_picture(world& w, const std::string& url, picture_limits limits) {
  if (auto* web = w.system<web_service>()) return web->get_picture(url, limits);
  return web_request(failed("no web service"));
}

}  // namespace af
