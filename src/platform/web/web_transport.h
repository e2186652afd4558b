#pragma once
// How the web service's requests travel: libcurl on the desktop, the browser's fetch in the
// page. A transport moves bytes and says how it went; the service keeps the caps, the error
// texts and the picture decoding, so both builds answer the game alike.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace af {

struct web_timeouts {
  double connect_seconds = 10;
  double whole_seconds = 30;
};

// What came back, or why nothing did.
struct web_exchange {
  std::string error;      // the connection's failure; empty when a reply came
  bool too_long = false;  // the reply passed its byte limit and was cut off
  long status = 0;        // the HTTP status of the reply
  std::string body;
};

class web_transport {
 public:
  using transfer_id = std::uint64_t;
  virtual ~web_transport() = default;

  // A POST of the URL-encoded form body when there is one, else a GET; a reply longer than
  // max_bytes is cut off. Empty when the transfer started; else why it cannot.
  virtual std::string start(transfer_id id, const std::string& url, const std::string* form_body,
                     std::size_t max_bytes, web_timeouts timeouts) = 0;
  // Ends a transfer whose answer nobody waits for.
  virtual void drop(transfer_id id) = 0;
  // Advances every transfer without waiting; gives those that ended.
  virtual std::vector<std::pair<transfer_id, web_exchange>> pump() = 0;
};

// The build's own transport.
std::unique_ptr<web_transport> make_web_transport();

}  // namespace af
