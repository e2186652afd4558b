#pragma once
// Web requests: every frame's before_frame advances each transfer as far as it can go without
// waiting, and a routine waits for its reply with co_await. What is slow to make of a reply
// (decoding a picture, reading a list) happens away from the frame, and the reply resumes its
// routine in the frame that pumps after it is ready. A routine destroyed while it waits drops
// its transfer unanswered.
#include <coroutine>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/routine.h"
#include "platform/core/world.h"
#include "platform/render/generated_texture.h"
#include "platform/web/image_decoder.h"
#include "platform/web/picture_header.h"
#include "platform/web/web_transport.h"

namespace af {

class background_worker;

struct web_field {
  std::string name;
  std::string value;
};

struct web_reply {
  bool done = false;
  std::string text;        // the body of a form post's reply, an error page's too
  std::string error;       // empty when the request went well
  std::string read_error;  // what the reply's reader found wrong with the text
  image_data picture;      // a downloaded picture, RGBA, the bottom row first
  int width() const { return picture.width; }
};

// Makes something of a form reply's text away from the frame, into what it shares with the
// caller; it touches nothing else. Returns what was wrong, or nothing.
using reply_reader = std::function<std::string(std::string_view text)>;

// What a routine awaits: co_await gives the finished reply.
class web_request {
 public:
  explicit web_request(std::shared_ptr<web_reply> reply) : reply_(std::move(reply)) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<routine::promise_type> h) {
    h.promise().wait = {wait_request::kind::condition, 0, [r = reply_] { return r->done; }};
  }
  web_reply await_resume() { return std::move(*reply_); }
  const web_reply& reply() const { return *reply_; }

 private:
  std::shared_ptr<web_reply> reply_;
};

class web_service : public world_system {
 public:
  // On the build's own transport.
  explicit web_service(web_timeouts timeouts = {});
  web_service(std::unique_ptr<web_transport> transport, web_timeouts timeouts);
  ~web_service() override;
  web_service(const web_service&) = delete;
  web_service& operator=(const web_service&) = delete;

  // POST of the fields, URL-encoded in the given order; a reply longer than max_bytes fails.
  // A successful reply's text goes through `read` before the reply is done.
  web_request post_form(const std::string& url, const std::vector<web_field>& fields,
                        std::size_t max_bytes, reply_reader read = {});
  // GET of a picture, decoded to RGBA.
  web_request get_picture(const std::string& url, picture_limits limits = {});

  void before_frame(world&) override { pump(); }
  // Advances every transfer without waiting and hands out the finished replies.
  void pump();
  // Requests not yet answered: downloading, decoding or being read.
  std::size_t transfers() const { return transfers_.size() + decoding_.size() + reading_; }

 private:
  struct transfer {
    std::weak_ptr<web_reply> reply;
    std::size_t max_bytes = 0;
    bool picture = false;
    picture_limits limits;
    reply_reader read;
  };
  struct decoding {
    image_decoder::ticket id;
    std::weak_ptr<web_reply> reply;
  };
  web_request start(transfer t, const std::string& url, const std::string* form_body);
  void finish(transfer& t, web_exchange x);
  void read_off_frame(std::string text, reply_reader read, std::weak_ptr<web_reply> reply);
  void hand_out_pictures();
  void drop_abandoned();

  std::unique_ptr<web_transport> transport_;
  web_timeouts timeouts_;
  web_transport::transfer_id next_id_ = 1;
  std::map<web_transport::transfer_id, transfer> transfers_;
  std::unique_ptr<image_decoder> pictures_;
  std::vector<decoding> decoding_;
  std::size_t reading_ = 0;
  std::unique_ptr<background_worker> readers_;
};

// The world's web service; without one the request fails at once (the reply says so).
web_request post_form(world& w, const std::string& url, const std::vector<web_field>& fields,
                      std::size_t max_bytes, reply_reader read = {});
web_request get_picture(world& w, const std::string& url, picture_limits limits = {});

}  // namespace af
