/*
 * Carries each request from the transport to a finished reply, through pump. A started transfer is
 * kept by id until its exchange arrives; finish then completes the reply directly, or passes the
 * body to the image decoder or the background reader, whose results later pumps collect. The
 * service holds replies only weakly and the web_request owns them, so an expired reply means
 * nobody waits any more. Setting done is what lets the waiting routine go on, so it comes after
 * the other fields.
 */
#include "platform/web/web_service.h"

#include <algorithm>

#include "platform/web/background_worker.h"

namespace af {

namespace {
// Already done, so a caller awaits a request that never started just like any other.
std::shared_ptr<web_reply> failed(std::string error) {
  auto r = std::make_shared<web_reply>();
  r->done = true;
  r->error = std::move(error);
  return r;
}

// Every byte but letters, digits and "-._~" as %XX, as RFC 3986 has it.
std::string url_encoded(const std::string& text) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  // Unsigned, since a negative char would index outside hex. A space becomes %20, and a two-byte
  // UTF-8 letter becomes two escapes.
  for (unsigned char c : text) {
    const bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                            (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string form_body(const std::vector<web_field>& fields) {
  std::string body;
  for (const web_field& f : fields) {
    // Every field adds at least its "=", so the body is non-empty after the first one even if its
    // name is empty.
    if (!body.empty()) body += '&';
    body += url_encoded(f.name) + "=" + url_encoded(f.value);
  }
  return body;
}
}  // namespace

web_service::web_service(web_timeouts timeouts) : web_service(make_web_transport(), timeouts) {}

web_service::web_service(std::unique_ptr<web_transport> transport, web_timeouts timeouts)
    : transport_(std::move(transport)),
      timeouts_(timeouts),
      pictures_(make_image_decoder()),
      readers_(std::make_unique<background_worker>()) {}

// Defined here because destroying readers_ needs the complete background_worker, which the header
// only declares. As the last member it is destroyed first, while the members its closures use
// still exist.
web_service::~web_service() = default;

web_request web_service::start(transfer t, const std::string& url, const std::string* form_body) {
  const web_transport::transfer_id id = next_id_++;
  if (std::string why = transport_->start(id, url, form_body, t.max_bytes, timeouts_);
      !why.empty())
    return web_request(failed("cannot start: " + why));
  auto reply = std::make_shared<web_reply>();
  // Only the returned request keeps the reply alive from here on.
  t.reply = reply;
  transfers_.emplace(id, std::move(t));
  return web_request(reply);
}

web_request web_service::post_form(const std::string& url, const std::vector<web_field>& fields,
                                   std::size_t max_bytes, reply_reader read) {
  transfer t;
  t.max_bytes = max_bytes;
  t.read = std::move(read);
  const std::string body = form_body(fields);
  return start(std::move(t), url, &body);
}

web_request web_service::get_picture(const std::string& url, picture_limits limits) {
  transfer t;
  t.max_bytes = limits.max_bytes;
  t.picture = true;
  t.limits = limits;
  return start(std::move(t), url, nullptr);
}

void web_service::drop_abandoned() {
  // Covers downloads only; abandoned decodes and readings are cleared when their results come in.
  std::erase_if(transfers_, [this](const auto& entry) {
    if (!entry.second.reply.expired()) return false;
    transport_->drop(entry.first);
    return true;
  });
}

void web_service::pump() {
  drop_abandoned();
  if (!transfers_.empty())
    for (auto& [id, exchange] : transport_->pump()) {
      auto it = transfers_.find(id);
      if (it == transfers_.end()) continue;
      finish(it->second, std::move(exchange));
      // The iterator is still valid because finish leaves transfers_ alone.
      transfers_.erase(it);
    }
  readers_->hand_back();
  hand_out_pictures();
}

void web_service::finish(transfer& t, web_exchange x) {
  std::shared_ptr<web_reply> reply = t.reply.lock();
  if (!reply) return;
  // The order decides which reason is reported: length, then transport error, then status. A body
  // of exactly max_bytes passes.
  if (x.too_long || x.body.size() > t.max_bytes) {
    reply->error = "reply longer than " + std::to_string(t.max_bytes) + " bytes";
  } else if (!x.error.empty()) {
    reply->error = std::move(x.error);
  } else if (x.status >= 400) {
    // An error page often says why; a form's caller may log it. A picture's is never used.
    reply->error = "HTTP status " + std::to_string(x.status);
    if (!t.picture) reply->text = std::move(x.body);
  } else if (t.picture) {
    // The ticket is recorded before the next poll, which only hand_out_pictures makes, so its
    // picture will find this entry.
    decoding_.push_back({pictures_->submit(std::move(x.body), t.limits), reply});
    return;
  } else if (t.read) {
    read_off_frame(std::move(x.body), std::move(t.read), reply);
    return;
  } else {
    reply->text = std::move(x.body);
  }
  reply->done = true;
}

void web_service::read_off_frame(std::string text, reply_reader read,
                                 std::weak_ptr<web_reply> reply) {
  struct reading {
    std::string text;
    std::string error;
  };
  // Shared by both closures, so the reader works on this and not on the reply, which the frame's
  // thread may be looking at or have dropped.
  auto r = std::make_shared<reading>();
  r->text = std::move(text);
  ++reading_;
  readers_->submit([r, read = std::move(read)] { r->error = read(r->text); },
                  [this, r, reply = std::move(reply)] {
                    // Counted down before the reply is checked, or an abandoned reading would stay
                    // in transfers() for good. No lock guards the count, so this closure must run
                    // on the pumping thread.
                    --reading_;
                    std::shared_ptr<web_reply> to = reply.lock();
                    if (!to) return;
                    to->text = std::move(r->text);
                    // Kept apart from error, which stays empty because the request itself went
                    // well.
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
    // Erased even if nobody waits any more, and only after the reply is locked, since erasing
    // invalidates `at`.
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
