// Web requests against a real server on 127.0.0.1: form posts, pictures, the caps and failures,
// and routines that wait for replies.
#include "platform/web/web_service.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>

#include "loopback_server.h"
#include "test_pictures.h"
#include "test_world.h"

namespace af {
namespace {

// With a sleep of at least 1 ms in each frame, this allows a reply three seconds or more of real
// time.
constexpr int max_frames = 3000;

// A world with a web_service in it and a local server beside it. Each test registers its routes
// and then starts the server itself. Members are destroyed in reverse order, so the world goes
// before the server it talks to.
struct web_test : ::testing::Test {
  web_test() {
    auto service = std::make_unique<web_service>(web_timeouts{2, 0.5});
    // The pointer is taken before the move, which leaves the unique_ptr empty. The world owns the
    // service from then on.
    web = service.get();
    t.w.add_system(std::move(service));
  }
  // Frames run on, a little apart in real time, until the reply is in.
  void run_until_done(const web_request& r) {
    // This also returns when the frames run out, so a test that depends on the reply checks done
    // afterwards.
    for (int i = 0; i < max_frames && !r.reply().done; ++i) frame();
  }
  // Without the sleep the frames would race through before the network had time to answer.
  void frame() {
    t.w.step(0.02);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  test::loopback_server server;
  test_world t;
  web_service* web = nullptr;
};

TEST_F(web_test, a_form_post_sends_its_fields_url_encoded_in_order_and_returns_the_reply) {
  std::string body, type;
  // The handler runs on a server thread and writes to the test's locals, which are read only once
  // the reply is in.
  server.server.Post("/form", [&](const httplib::Request& q, httplib::Response& a) {
    body = q.body;
    type = q.get_header_value("Content-Type");
    a.set_content("thanks", "text/plain");
  });
  server.start();
  web_request r = web->post_form(server.url("/form"),
                                 {{"platform", "and roid"}, {"game_id", "p3&lynx=1"}}, 100);
  run_until_done(r);
  ASSERT_TRUE(r.reply().done);
  EXPECT_EQ(r.reply().error, "");
  EXPECT_EQ(r.reply().text, "thanks");
  // A space is sent as %20, and the & and = inside a value as %26 and %3D, so "p3&lynx=1" stays
  // one value and cannot be read as a second field.
  EXPECT_EQ(body, "platform=and%20roid&game_id=p3%26lynx%3D1");
  EXPECT_EQ(type, "application/x-www-form-urlencoded");
}

TEST_F(web_test, an_error_page_is_kept_beside_its_status) {
  server.server.Post("/form", [](const httplib::Request&, httplib::Response& a) {
    a.status = 503;
    a.set_content("down for maintenance", "text/plain");
  });
  server.start();
  web_request r = web->post_form(server.url("/form"), {}, 100);
  run_until_done(r);
  // A bad status sets the error but does not discard the body.
  EXPECT_EQ(r.reply().error, "HTTP status 503");
  EXPECT_EQ(r.reply().text, "down for maintenance");
}

TEST_F(web_test, a_picture_arrives_as_rgba_with_its_bottom_row_first) {
  server.server.Get("/p.png", [](const httplib::Request&, httplib::Response& a) {
    a.set_content(test::png_picture(761, 3), "image/png");
  });
  server.start();
  web_request r = web->get_picture(server.url("/p.png"));
  run_until_done(r);
  ASSERT_EQ(r.reply().error, "");
  const image_data& p = r.reply().picture;
  EXPECT_EQ(r.reply().width(), 761);
  EXPECT_EQ(p.height, 3);
  ASSERT_EQ(p.rgba.size(), 761u * 3 * 4);
  // Rows run from the bottom up, so the top one of three is row 2 and starts at byte 2 * 761 * 4 =
  // 6088.
  const std::size_t top_row = 2 * 761 * 4;
  EXPECT_EQ(p.rgba[top_row], 255);  // red, drawn at the top
  EXPECT_EQ(p.rgba[top_row + 2], 0);
  EXPECT_EQ(p.rgba[2], 255);  // blue at the bottom
  EXPECT_EQ(p.rgba[3], 255);  // opaque
}

// One request that must fail. When picture is true the path is fetched as a picture, otherwise it
// gets a form post with a 1 MiB cap. The path "/down" has no route: it tells the test to stop the
// server first.
struct failure_case {
  const char* name;
  bool picture;
  const char* path;
  const char* error;  // part of the reply's error text
};

void PrintTo(const failure_case& c, std::ostream* os) { *os << c.name; }

struct web_failure : web_test, ::testing::WithParamInterface<failure_case> {};

TEST_P(web_failure, ends_with_an_error_and_no_reply) {
  const failure_case& c = GetParam();
  // The handler is held until release(), so the request can end only through its own timeout.
  server.server.Get("/slow", [&](const httplib::Request&, httplib::Response& a) {
    server.hold();
    a.set_content("late", "text/plain");
  });
  server.server.Post("/slow", [&](const httplib::Request&, httplib::Response& a) {
    server.hold();
    a.set_content("late", "text/plain");
  });
  auto big = [](const httplib::Request&, httplib::Response& a) {
    // These 20971520 bytes are past both caps, 1048576 for the form post and 8388608 for a
    // picture.
    a.set_content(std::string(20 << 20, 'x'), "text/plain");
  };
  server.server.Post("/big", big);
  server.server.Get("/big", big);
  // Status 307 makes the client repeat the POST, so the loop stays on this route instead of
  // turning into a GET.
  server.server.Post(
      "/loop", [](const httplib::Request&, httplib::Response& a) { a.set_redirect("/loop", 307); });
  server.server.Get("/loop",
                    [](const httplib::Request&, httplib::Response& a) { a.set_redirect("/loop"); });
  server.server.Get("/away", [](const httplib::Request&, httplib::Response& a) {
    a.set_redirect("file:///etc/passwd");
  });
  // The file has no pixel data, so its size must be refused from the header alone.
  server.server.Get("/huge", [](const httplib::Request&, httplib::Response& a) {
    a.set_content(test::png_header_only(10000, 10000), "image/png");
  });
  server.server.Get("/garbage", [](const httplib::Request&, httplib::Response& a) {
    a.set_content("<html>not a picture</html>", "text/html");
  });
  server.server.Post("/missing",
                     [](const httplib::Request&, httplib::Response& a) { a.status = 404; });
  // This 404 carries a page, but a failed picture request must still leave the text empty, unlike
  // a form post, which keeps its error page.
  server.server.Get("/missing", [](const httplib::Request&, httplib::Response& a) {
    a.status = 404;
    a.set_content("no such advert", "text/plain");
  });
  server.start();
  // The address can be built only after start(), which picks the port.
  std::string url = server.url(c.path);
  if (std::string(c.path) == "/down") {
    // The port was in use a moment ago and nothing listens on it now, so the connection itself
    // fails.
    url = server.url("/");
    server.stop();
  }
  web_request r = c.picture ? web->get_picture(url)
                            : web->post_form(url, {{"game_id", "p3lynx"}}, std::size_t{1} << 20);
  run_until_done(r);
  ASSERT_TRUE(r.reply().done);
  // The expected texts are fragments such as "onnect" and "edirect", which match whether or not
  // the message has a capital there.
  EXPECT_NE(r.reply().error.find(c.error), std::string::npos) << r.reply().error;
  EXPECT_EQ(r.reply().text, "");
  EXPECT_EQ(r.reply().width(), 0);
  // A failed request must not stay behind as a pending transfer.
  EXPECT_EQ(web->transfers(), 0u);
  // Lets a handler still waiting in hold() return.
  server.release();
}

INSTANTIATE_TEST_SUITE_P(
    loopback, web_failure,
    ::testing::Values(failure_case{"server_down", false, "/down", "onnect"},
                      failure_case{"slow_past_the_timeout", false, "/slow", "timed out"},
                      failure_case{"slow_picture", true, "/slow", "timed out"},
                      failure_case{"list_of_20_mb", false, "/big", "longer than 1048576"},
                      failure_case{"picture_of_20_mb", true, "/big", "longer than 8388608"},
                      failure_case{"redirect_loop", false, "/loop", "edirect"},
                      failure_case{"redirect_loop_picture", true, "/loop", "edirect"},
                      failure_case{"redirect_to_a_file", true, "/away", "rotocol"},
                      failure_case{"picture_of_10000_pixels", true, "/huge", "larger than 4096"},
                      failure_case{"not_a_picture", true, "/garbage", "not a PNG or JPEG"},
                      failure_case{"http_404", false, "/missing", "404"},
                      failure_case{"picture_404_with_a_page", true, "/missing", "404"}),
    [](const auto& info) { return std::string(info.param.name); });

// Pictures are made when their case runs, not when the table is built.
struct picture_case {
  const char* name;
  // A plain function pointer is enough, as the lambdas in the table capture nothing.
  std::string (*make)();
  const char* error;  // part of the reply's error; empty: the picture is taken
};

void PrintTo(const picture_case& c, std::ostream* os) { *os << c.name; }

struct picture_format : web_test, ::testing::WithParamInterface<picture_case> {};

TEST_P(picture_format, only_8_bit_png_and_jpeg_within_the_pixel_cap_are_taken) {
  const picture_case& c = GetParam();
  const std::string bytes = c.make();
  server.server.Get("/p", [&](const httplib::Request&, httplib::Response& a) {
    a.set_content(bytes, "application/octet-stream");
  });
  server.start();
  web_request r = web->get_picture(server.url("/p"));
  run_until_done(r);
  ASSERT_TRUE(r.reply().done);
  // An empty error marks a picture that must be taken. Both such cases are 800 wide, hence the
  // fixed width below.
  if (std::string(c.error).empty()) {
    EXPECT_EQ(r.reply().error, "");
    EXPECT_EQ(r.reply().width(), 800);
    return;
  }
  EXPECT_NE(r.reply().error.find(c.error), std::string::npos) << r.reply().error;
  EXPECT_EQ(r.reply().width(), 0);
  EXPECT_TRUE(r.reply().picture.rgba.empty());
}

// The cases part the limits from each other: 4096 by 4096 keeps to the side limit but has 16777216
// pixels, past the cap of 4194304, while 4097 by 2 has few pixels but too long a side. An 800 by 2
// RGBA picture needs 2 * (1 + 3200) = 6402 bytes of rows, against the 100 MiB that one case
// inflates to.
INSTANTIATE_TEST_SUITE_P(
    loopback, picture_format,
    ::testing::Values(
        picture_case{"png_8_bit", [] { return test::png_picture(800, 2); }, ""},
        picture_case{"jpeg_8_bit", [] { return test::jpeg_picture(800, 16); }, ""},
        picture_case{"png_16_bit", [] { return test::png_picture(800, 2, 16); }, "16 bits"},
        picture_case{"radiance_hdr", [] { return test::hdr_picture(800, 2); },
                     "not a PNG or JPEG"},
        picture_case{"gif", [] { return test::gif_picture(800, 2); }, "not a PNG or JPEG"},
        picture_case{"pnm", [] { return test::pnm_picture(800, 2); }, "not a PNG or JPEG"},
        picture_case{"png_4096_square", [] { return test::png_picture(4096, 4096); },
                     "more than 4194304 pixels"},
        picture_case{"png_4097_wide", [] { return test::png_header_only(4097, 2); },
                     "larger than 4096 on a side"},
        picture_case{"png_cut_short", [] { return test::png_picture(800, 2).substr(0, 60); },
                     "does not decode"},
        picture_case{"png_chunk_claiming_a_gigabyte",
                     [] {
                       std::string p = test::png_picture(800, 2);
                       // The first 33 bytes are the 8-byte signature and the 25-byte header chunk.
                       // The chunk put after them claims 0x44000001 = 1140850689 bytes but brings
                       // two. The length 10 is given because the literal contains zero bytes.
                       return p.substr(0, 33) + std::string("\x44\x00\x00\x01IDAT\x00\x01", 10);
                     },
                     "runs past the end of the file"},
        picture_case{"png_inflating_to_100_mib",
                     [] { return test::png_inflating_to(800, 2, std::size_t{100} << 20); },
                     "inflates to more than"},
        picture_case{"jpeg_12_bit",
                     [] { return std::string("\xff\xd8\xff\xc0\x00\x11\x0c\x00\x02\x03\x20\x03", 12); },
                     "12 bits"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(web_test, a_reply_reader_runs_away_from_the_frame_and_its_verdict_comes_with_the_reply) {
  server.server.Post("/list", [](const httplib::Request&, httplib::Response& a) {
    a.set_content("[1, 2, 3]", "application/json");
  });
  server.start();
  std::thread::id read_on;
  std::string read_text;
  // The reader writes to the test's locals from another thread, so they are looked at only after
  // the reply is done.
  web_request r = web->post_form(server.url("/list"), {}, 100, [&](std::string_view text) {
    read_on = std::this_thread::get_id();
    read_text = text;
    return std::string("too few adverts");
  });
  // No frame has run yet, so the reply cannot be in, however fast the server was.
  EXPECT_FALSE(r.reply().done);
  run_until_done(r);
  ASSERT_TRUE(r.reply().done);
  // A default id would mean that the reader was never called.
  EXPECT_NE(read_on, std::thread::id());
  EXPECT_NE(read_on, std::this_thread::get_id());
  EXPECT_EQ(read_text, "[1, 2, 3]");
  // The reader's verdict goes into read_error alone: the transfer itself succeeded, so error stays
  // empty and the text is kept.
  EXPECT_EQ(r.reply().error, "");
  EXPECT_EQ(r.reply().read_error, "too few adverts");
  EXPECT_EQ(r.reply().text, "[1, 2, 3]");
  EXPECT_EQ(web->transfers(), 0u);
}

TEST_F(web_test, a_request_goes_out_and_its_reply_comes_in_while_no_frame_runs) {
  // A reply of 4 MiB does not normally fit in the socket buffers, so the server can finish only if
  // the client keeps reading. It is below the 8 MiB cap given to the request.
  const std::string sent(std::size_t{4} << 20, 'q');
  std::atomic<bool> all_sent{false};
  server.server.Post("/big", [&](const httplib::Request&, httplib::Response& a) {
    a.set_content_provider(
        sent.size(), "text/plain",
        [&](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
          // At most 64 KiB go out per call, so the reply takes at least 64 writes.
          return sink.write(sent.data() + offset, std::min<std::size_t>(length, 64 << 10));
        },
        [&](bool done) { all_sent = done; });
  });
  server.start();
  web_request r = web->post_form(server.url("/big"), {}, std::size_t{8} << 20);
  // The frames' own pump never runs until the server has handed out the whole reply.
  for (int i = 0; i < 5000 && !all_sent; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  // The wait above lasts at least ten seconds before this gives up.
  ASSERT_TRUE(all_sent) << "nothing moved the transfer between frames";
  run_until_done(r);
  ASSERT_TRUE(r.reply().done);
  EXPECT_EQ(r.reply().error, "");
  EXPECT_EQ(r.reply().text.size(), sent.size());
  EXPECT_EQ(r.reply().text, sent);
  EXPECT_EQ(web->transfers(), 0u);
}

// A routine waiting for a reply, owned by a component.
struct waiter : typed_component<waiter> {
  static constexpr const char* type_name = "web_test_waiter";
  std::string url;
  web_reply got;
  bool resumed = false;
  std::uint64_t resumed_in = 0;
  routine fetch() {
    got = co_await af::post_form(world(), url, {}, 100);
    resumed = true;
    resumed_in = world().frame_count();
  }
};

TEST_F(web_test, a_routine_resumes_with_the_reply_and_dies_with_its_object_unresumed) {
  server.server.Post("/now", [](const httplib::Request&, httplib::Response& a) {
    a.set_content("ok", "text/plain");
  });
  server.server.Post("/slow", [&](const httplib::Request&, httplib::Response& a) {
    server.hold();
    a.set_content("late", "text/plain");
  });
  server.start();
  auto* quick = t.w.create_object("quick")->add_component<waiter>();
  quick->url = server.url("/now");
  quick->start_routine(quick->fetch());
  scene_object* gone = t.w.create_object("gone");
  auto* slow = gone->add_component<waiter>();
  slow->url = server.url("/slow");
  slow->start_routine(slow->fetch());
  for (int i = 0; i < max_frames && !quick->resumed; ++i) frame();
  ASSERT_TRUE(quick->resumed);
  EXPECT_EQ(quick->got.text, "ok");
  // The quick request is finished, so the one left is the held one.
  EXPECT_EQ(web->transfers(), 1u);
  // The server has still not answered, so the transfer and the routine can end only because their
  // object goes. The frames after this give the world time to clear both away.
  t.w.destroy(gone);
  frame();
  frame();
  EXPECT_EQ(web->transfers(), 0u);
  EXPECT_EQ(t.w.routine_count(), 0u);
  server.release();
}

// A reply that ended before its transfer was dropped is let go with the drop, not handed out
// by a later pump (the service asks the transport only while a transfer is pending, so it would
// lie there until the next request).
TEST(web_transport_drop, a_reply_that_ended_before_the_drop_is_never_handed_out) {
  test::loopback_server server;
  std::atomic<bool> answered{false};
  server.server.Get("/first", [&](const httplib::Request&, httplib::Response& a) {
    a.set_content(std::string(std::size_t{1} << 20, 'x'), "text/plain");
    // This is set when the handler has made the reply, not when it has been sent, which is why the
    // test sleeps after seeing it.
    answered = true;
  });
  server.server.Get("/second", [](const httplib::Request&, httplib::Response& a) {
    a.set_content("ok", "text/plain");
  });
  server.start();
  std::unique_ptr<web_transport> transport = make_web_transport();
  // With a null body the transport sends a GET, and an empty return value means that the transfer
  // started.
  ASSERT_EQ(transport->start(1, server.url("/first"), nullptr, std::size_t{2} << 20, {}), "");
  for (int i = 0; i < 5000 && !answered; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(answered);
  // Time for the transport's thread to take the whole reply in.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // The transport has not been pumped yet, so the finished reply is still inside it when its
  // transfer is dropped.
  transport->drop(1);
  ASSERT_EQ(transport->start(2, server.url("/second"), nullptr, 100, {}), "");
  std::vector<web_transport::transfer_id> ended;
  // Every id that pump() hands out is collected until 2 appears, so a left-over 1 would show up in
  // the comparison below.
  for (int i = 0; i < 5000 && std::find(ended.begin(), ended.end(), 2) == ended.end(); ++i) {
    for (auto& [id, exchange] : transport->pump()) ended.push_back(id);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(ended, std::vector<web_transport::transfer_id>{2});
}

// A transport that cannot start anything, as the desktop's is without libcurl.
struct refusing_transport : web_transport {
  std::string start(transfer_id, const std::string&, const std::string*, std::size_t,
                    web_timeouts) override {
    return "libcurl cannot be opened: libcurl.so.4: no such file";
  }
  void drop(transfer_id) override {}
  std::vector<std::pair<transfer_id, web_exchange>> pump() override { return {}; }
};

TEST(web_transport_refusal, fails_the_request_at_once_saying_why) {
  web_service web(std::make_unique<refusing_transport>(), web_timeouts{});
  // No frame is run, so both kinds of request must already be done when they are returned.
  for (web_request r : {web.post_form("http://127.0.0.1:1/", {}, 10),
                        web.get_picture("http://127.0.0.1:1/p.png")}) {
    EXPECT_TRUE(r.reply().done);
    EXPECT_EQ(r.reply().error,
              "cannot start: libcurl cannot be opened: libcurl.so.4: no such file");
  }
  EXPECT_EQ(web.transfers(), 0u);
}

// The free function looks for the service in the world. Finding none, it still returns a request
// that can be read, finished and with an error, so a caller needs no separate check.
TEST(web_without_service, a_request_fails_at_once) {
  test_world t;
  web_request r = post_form(t.w, "http://127.0.0.1:1/", {}, 10);
  EXPECT_TRUE(r.reply().done);
  EXPECT_EQ(r.reply().error, "no web service");
}

}  // namespace
}  // namespace af
