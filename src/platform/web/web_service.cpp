#include "platform/web/web_service.h"

#include <stb/stb_image.h>

#include <algorithm>
#include <cstring>

namespace af {

namespace {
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
    if (!body.empty()) body += '&';
    body += url_encoded(f.name) + "=" + url_encoded(f.value);
  }
  return body;
}

// Rows bottom to top, as the renderer's pictures are.
image_data flipped(const unsigned char* top_first, int w, int h) {
  image_data out;
  out.width = w;
  out.height = h;
  const std::size_t row = static_cast<std::size_t>(w) * 4;
  out.rgba.resize(row * static_cast<std::size_t>(h));
  for (int y = 0; y < h; ++y)
    std::memcpy(out.rgba.data() + row * static_cast<std::size_t>(h - 1 - y),
                top_first + row * static_cast<std::size_t>(y), row);
  return out;
}

std::string decode_picture(const std::string& bytes, const picture_limits& limits,
                           image_data& out) {
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
  const int size = static_cast<int>(bytes.size());
  int w = 0, h = 0, channels = 0;
  if (!stbi_info_from_memory(data, size, &w, &h, &channels)) return "not a picture";
  if (w > limits.max_side || h > limits.max_side)
    return "picture of " + std::to_string(w) + " x " + std::to_string(h) +
           " pixels is larger than " + std::to_string(limits.max_side) + " on a side";
  stbi_uc* pixels = stbi_load_from_memory(data, size, &w, &h, &channels, 4);
  if (!pixels) return std::string("picture does not decode: ") + stbi_failure_reason();
  out = flipped(pixels, w, h);
  stbi_image_free(pixels);
  return {};
}
}  // namespace

web_service::web_service(web_timeouts timeouts) : web_service(make_web_transport(), timeouts) {}

web_service::web_service(std::unique_ptr<web_transport> transport, web_timeouts timeouts)
    : transport_(std::move(transport)), timeouts_(timeouts) {}

web_service::~web_service() = default;

web_request web_service::start(transfer t, const std::string& url, const std::string* form_body) {
  const web_transport::transfer_id id = next_id_++;
  if (!transport_->start(id, url, form_body, t.max_bytes, timeouts_))
    return web_request(failed("cannot start"));
  auto reply = std::make_shared<web_reply>();
  t.reply = reply;
  transfers_.emplace(id, std::move(t));
  return web_request(reply);
}

web_request web_service::post_form(const std::string& url, const std::vector<web_field>& fields,
                                   std::size_t max_bytes) {
  transfer t;
  t.max_bytes = max_bytes;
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
  std::erase_if(transfers_, [this](const auto& entry) {
    if (!entry.second.reply.expired()) return false;
    transport_->drop(entry.first);
    return true;
  });
}

void web_service::pump() {
  drop_abandoned();
  if (transfers_.empty()) return;
  for (auto& [id, exchange] : transport_->pump()) {
    auto it = transfers_.find(id);
    if (it == transfers_.end()) continue;
    finish(it->second, std::move(exchange));
    transfers_.erase(it);
  }
}

void web_service::finish(const transfer& t, web_exchange x) {
  std::shared_ptr<web_reply> reply = t.reply.lock();
  if (!reply) return;
  reply->done = true;
  if (x.too_long || x.body.size() > t.max_bytes) {
    reply->error = "reply longer than " + std::to_string(t.max_bytes) + " bytes";
    return;
  }
  if (!x.error.empty()) {
    reply->error = std::move(x.error);
    return;
  }
  if (x.status >= 400) {
    // An error page often says why; a form's caller may log it. A picture's is never used.
    reply->error = "HTTP status " + std::to_string(x.status);
    if (!t.picture) reply->text = std::move(x.body);
    return;
  }
  if (t.picture)
    reply->error = decode_picture(x.body, t.limits, reply->picture);
  else
    reply->text = std::move(x.body);
}

web_request post_form(world& w, const std::string& url, const std::vector<web_field>& fields,
                      std::size_t max_bytes) {
  if (auto* web = w.system<web_service>()) return web->post_form(url, fields, max_bytes);
  return web_request(failed("no web service"));
}

web_request get_picture(world& w, const std::string& url, picture_limits limits) {
  if (auto* web = w.system<web_service>()) return web->get_picture(url, limits);
  return web_request(failed("no web service"));
}

}  // namespace af
