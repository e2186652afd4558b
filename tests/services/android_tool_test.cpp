/*
 * Drives the bridge between the game and its Android host in both directions. Outgoing operations
 * write a log line and then call a named host method, which a recording host captures. Incoming
 * reports reach the bridge as messages to the object AndroidObj, where the event number selects
 * the registered callback to run. A probe component counts the rewards paid, which shows whether a
 * report ran the right callback, and how often. The last tests replace the recorder with the
 * desktop and demo hosts.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "progress/store_keys.h"
#include "platform/host/android_host.h"
#include "platform/host/desktop_host.h"
#include "services/AndroidTool.h"
#include "test_world.h"

namespace af {
namespace {

// Records every call, with the log line that was last written when the call came.
class recording_host : public android_host {
 public:
  struct record {
    std::string method;
    std::vector<std::string> args;
    // Copied at the moment of the call, so it shows that the operation logged before it called the
    // host and not after.
    std::string last_log_line;
  };
  // Holds a reference to the log, which must therefore outlive this host.
  explicit recording_host(const log_service& log) : log_(log) {}
  void call(std::string_view method, const std::vector<std::string>& args) override {
    calls.push_back({std::string(method), args, log_.captured.empty() ? "" : log_.captured.back()});
  }
  std::vector<record> calls;

 private:
  const log_service& log_;
};

// Stands in for the menu that registers video rewards.
class reward_probe : public typed_component<reward_probe> {
 public:
  static constexpr const char* type_name = "test_reward_probe";
  int paid = 0;
  int unlocked = 0;
  // Registers the methods under the names that the callbacks in these tests are built from.
  static void describe(describer<reward_probe>& d) {
    d.method("pay", &reward_probe::pay).method("unlock", &reward_probe::unlock);
  }
  void pay() { ++paid; }
  void unlock() { ++unlocked; }
};

// Looks at root objects only and skips those marked destroyed, which can still be in the list
// until a later frame removes them.
int count_named(const world& w, std::string_view name) {
  int n = 0;
  for (scene_object* o : w.roots())
    if (!o->destroyed() && o->name() == name) ++n;
  return n;
}

class AndroidToolTest : public ::testing::Test {
 protected:
  // Runs after the members below are constructed, so both the world and the host exist when they
  // are joined.
  AndroidToolTest() { attach_android_host(t.w, host); }

  AndroidTool& bridge() { return AndroidTool::single(t.w); }
  reward_probe& make_probe() { return *t.w.create_object("menu")->add_component<reward_probe>(); }
  // Delivers the report at once, without waiting for a frame. AndroidObj must already exist, so a
  // test has to use bridge() first.
  void report(const std::string& text) {
    t.w.send_message(*t.w.find("AndroidObj"), "AdSuccessCallBack", text);
  }

  test_world t;
  // Declared after the world because its initialiser takes the world's log.
  recording_host host{t.w.log};
};

TEST_F(AndroidToolTest, EachOperationLogsThenCallsItsHostMethod) {
  struct op_case {
    std::function<void(AndroidTool&)> op;
    std::string method;
    std::vector<std::string> args;
    std::string log_line;
  };
  const std::vector<op_case> cases = {
      {[](AndroidTool& a) { a.Ad1Func(1); }, "GameVideo1", {"1"}, "视频广告VideoClick"},
      {[](AndroidTool& a) { a.Ad1Func(0); }, "GameVideo1", {"0"}, "视频广告None"},
      {[](AndroidTool& a) { a.Ad2Func(); }, "ChaPing", {}, "插屏广告"},
      {[](AndroidTool& a) { a.Ad3Func(); }, "BtnChaPing", {}, "按钮插屏广告"},
      {[](AndroidTool& a) { a.AdBanner(); }, "ShowBanner", {}, "Banner广告"},
      {[](AndroidTool& a) { a.ShowYs(); }, "showPrivacy", {}, "显示隐私协议"},
      {[](AndroidTool& a) { a.KeFu(); }, "KeFu", {}, "联系客服"},
      {[](AndroidTool& a) { a.MoreGame(); }, "MoreGame", {}, "更多精彩"},
      {[](AndroidTool& a) { a.ExitCallBack(); }, "WyxToAndroidExit", {}, "退出广告"},
      {[](AndroidTool& a) { a.TimerAD(); }, "TimerAD", {}, "计时广告"},
      {[](AndroidTool& a) { a.DeleteAllAD(); }, "DeleteAllAD", {}, "删除广告"},
      {[](AndroidTool& a) { a.IniVersion(); }, "Version", {}, "选择版本"},
  };
  for (const op_case& c : cases) {
    SCOPED_TRACE(c.method + " " + c.log_line);
    // Cleared for each case, so the size check proves that one operation makes exactly one host
    // call.
    host.calls.clear();
    c.op(bridge());
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.calls[0].method, c.method);
    EXPECT_EQ(host.calls[0].args, c.args);
    EXPECT_EQ(host.calls[0].last_log_line, c.log_line);
  }
}

// With no host attached, an operation must still write its log line and return normally.
TEST(AndroidToolNoHost, CallsOnlyLog) {
  test_world t;
  AndroidTool::single(t.w).Ad2Func();
  AndroidTool::single(t.w).Ad1Func(1);
  EXPECT_TRUE(t.w.log.contains("插屏广告"));
  EXPECT_TRUE(t.w.log.contains("视频广告VideoClick"));
}

TEST_F(AndroidToolTest, WatchedVideoRunsTheLatestRegistrationEveryTime) {
  reward_probe& menu = make_probe();
  bridge().CallAdEvent(AndroidToolEnum::VideoClick, AdCallBack::to(menu, "unlock"));
  // A second registration for the same event replaces the first. Each CallAdEvent also asks the
  // host for the video, hence two recorded calls.
  bridge().CallAdEvent(AndroidToolEnum::VideoClick, AdCallBack::to(menu, "pay"));
  ASSERT_EQ(host.calls.size(), 2u);
  EXPECT_EQ(host.calls[1].method, "GameVideo1");
  EXPECT_EQ(host.calls[1].args, std::vector<std::string>{"1"});

  report("1");
  EXPECT_EQ(menu.paid, 1);
  EXPECT_EQ(menu.unlocked, 0);
  // The callback stays registered after it has run, so a second report pays again without a new
  // registration.
  report("1");
  EXPECT_EQ(menu.paid, 2);
}

TEST_F(AndroidToolTest, RemoveEventDropsOnlyTheRegisteredCallback) {
  reward_probe& menu = make_probe();
  bridge().CallAdEvent(AndroidToolEnum::VideoClick, AdCallBack::to(menu, "pay"));
  // Removal compares the method as well as the component: asking to remove "unlock" leaves "pay"
  // in place.
  bridge().RemoveEvent(AndroidToolEnum::VideoClick, AdCallBack::to(menu, "unlock"));
  report("1");
  EXPECT_EQ(menu.paid, 1);

  bridge().RemoveEvent(AndroidToolEnum::VideoClick, AdCallBack::to(menu, "pay"));
  report("1");
  EXPECT_EQ(menu.paid, 1);
  // After the removal the event has no callback, so the report pays nothing and logs an error
  // naming the event.
  EXPECT_TRUE(t.w.log.contains("error: 此委托没有数据VideoClick"));
}

TEST_F(AndroidToolTest, BadReportsAreLoggedAndCallNothing) {
  reward_probe& menu = make_probe();
  bridge().CallAdEvent(AndroidToolEnum::VideoClick, AdCallBack::to(menu, "pay"));
  struct bad_case {
    std::string text;
    std::string error;
  };
  // A number without a callback is reported by its event name, or by the bare number if it has
  // none, as with 7. Text must be a whole number that fits: empty text, trailing letters,
  // 99999999999 and a leading line break are all refused. The line break is logged as \x0a, which
  // keeps the message on one line.
  const std::vector<bad_case> cases = {
      {"0", "error: 此委托没有数据None"},
      {"7", "error: 此委托没有数据7"},
      {"", "error: 此委托的事件值不是数字\"\""},
      {"1x", "error: 此委托的事件值不是数字\"1x\""},
      {"99999999999", "error: 此委托的事件值不是数字\"99999999999\""},
      {"\n1", "error: 此委托的事件值不是数字\"\\x0a1\""},
  };
  for (const bad_case& c : cases) {
    SCOPED_TRACE(c.text);
    // Without this, a message left by an earlier case could satisfy the check.
    t.w.log.captured.clear();
    report(c.text);
    EXPECT_TRUE(t.w.log.contains(c.error));
  }
  EXPECT_EQ(menu.paid, 0);
}

TEST_F(AndroidToolTest, CallbackOfADestroyedMenuIsSkippedAndLogged) {
  reward_probe& menu = make_probe();
  bridge().CallAdEvent(AndroidToolEnum::VideoClick, AdCallBack::to(menu, "pay"));
  t.w.destroy(&menu.object());
  // From here on the reference to the first menu must not be used. The registered callback has to
  // notice for itself that its component is gone.
  t.frames(1);  // the menu's memory is gone now

  report("1");
  EXPECT_TRUE(t.w.log.contains("warning: 此委托的组件已销毁VideoClick"));

  // A new menu registering again is paid as usual.
  reward_probe& next_menu = make_probe();
  bridge().CallAdEvent(AndroidToolEnum::VideoClick, AdCallBack::to(next_menu, "pay"));
  report("1");
  EXPECT_EQ(next_menu.paid, 1);
}

TEST_F(AndroidToolTest, SingletonLivesAcrossScenesUntilItsObjectIsDestroyed) {
  AndroidTool& first = bridge();
  EXPECT_EQ(&first.object(), t.w.find("AndroidObj"));
  reward_probe& menu = make_probe();
  first.CallAdEvent(AndroidToolEnum::VideoClick, AdCallBack::to(menu, "pay"));

  t.w.load_scene_now("mainbar");
  t.w.load_scene_now("loading");
  EXPECT_EQ(&bridge(), &first);
  EXPECT_EQ(count_named(t.w, "AndroidObj"), 1);

  // No frame runs before the next lookup, so the bridge must be replaced as soon as its object is
  // marked destroyed.
  t.w.destroy(&first.object());
  AndroidTool& second = bridge();
  EXPECT_NE(&second, &first);
  // The new bridge has a list for each of the two events, since at() would throw otherwise, but
  // inherits none of the old registrations.
  EXPECT_TRUE(second.actions.at(1).empty());
  EXPECT_TRUE(second.actions.at(0).empty());
}

TEST_F(AndroidToolTest, LogoSceneBringsTheOneBridge) {
  t.w.load_scene_now("logo");
  scene_object* obj = t.w.find("AndroidObj");
  ASSERT_NE(obj, nullptr);
  // The scene brings its own AndroidObj, and the lookup must adopt it rather than create a second
  // one.
  EXPECT_EQ(&bridge().object(), obj);
  EXPECT_EQ(bridge().jo, &host);

  // Even a second load of the splash keeps a single receiver for the host's reports.
  t.w.load_scene_now("logo");
  // The frame lets a surplus object from the second load be cleaned up before the count.
  t.frames(1);
  EXPECT_EQ(count_named(t.w, "AndroidObj"), 1);
  EXPECT_EQ(&bridge().object(), obj);
}

TEST_F(AndroidToolTest, ChannelTagFromTheHostIsStored) {
  // Creates the receiver, since a report addressed to a missing object is dropped with a warning.
  bridge();
  EXPECT_EQ(bridge().GetVersion(), "");
  host.report("AndroidObj", "SetVersion", "Oppo");
  EXPECT_EQ(t.store->get_string(store_key::version_num), "");  // not before the next frame
  t.frames(1);
  EXPECT_EQ(t.store->get_string(store_key::version_num), "Oppo");
  EXPECT_EQ(bridge().GetVersion(), "Oppo");

  // An overlong tag and one with a line break are both refused, and the stored tag stays as it
  // was.
  bridge().SetVersion(std::string(200, 'x'));
  bridge().SetVersion("Vi\nvo");
  EXPECT_EQ(bridge().GetVersion(), "Oppo");
}

TEST_F(AndroidToolTest, UpdateVersionShowsButtonsByChannel) {
  struct tag_case {
    std::string tag;
    bool kefu_shown;
    bool moregame_shown;
  };
  const std::vector<tag_case> cases = {
      {"Vivo", true, false}, {"Oppo", true, true}, {"Other", false, false}, {"", false, false}};
  for (const tag_case& c : cases) {
    SCOPED_TRACE(c.tag);
    scene_object* kefu = t.w.create_object("kefu");
    scene_object* moregame = t.w.create_object("moregame");
    // Both buttons start hidden, so a shown button can only be the work of UpdateVersion.
    kefu->set_active(false);
    moregame->set_active(false);
    t.store->set_string(store_key::version_num, c.tag);
    bridge().UpdateVersion(kefu, moregame);
    EXPECT_EQ(kefu->active_self(), c.kefu_shown);
    EXPECT_EQ(moregame->active_self(), c.moregame_shown);
  }
  EXPECT_TRUE(t.w.log.contains("zzz更新版本配置"));
}

TEST_F(AndroidToolTest, ReportsFromAnotherThreadArriveOnTheNextFrame) {
  bridge();
  std::thread java_side([this] {
    host.report("AndroidObj", "SetVersion", "Vivo");
    // No object has this name, so the report must end in a warning and leave the stored tag at
    // Vivo.
    host.report("nobody", "SetVersion", "Oppo");
  });
  // Joining first guarantees that both reports are queued before the frame that delivers them.
  java_side.join();
  t.frames(1);
  EXPECT_EQ(bridge().GetVersion(), "Vivo");
  EXPECT_TRUE(t.w.log.contains("warning: host report SetVersion for missing object nobody"));
}

TEST(AndroidHosts, DesktopHostLogsEachCall) {
  test_world t;
  desktop_host host(t.w, {});
  attach_android_host(t.w, host);
  AndroidTool::single(t.w).Ad1Func(1);
  AndroidTool::single(t.w).Ad2Func();
  EXPECT_TRUE(t.w.log.contains("host GameVideo1(\"1\")"));
  EXPECT_TRUE(t.w.log.contains("host ChaPing()"));
}

TEST(AndroidHosts, DemoHostReportsTheVideoWatchedThreeSecondsLater) {
  test_world t;
  demo_host host(t.w, {});
  attach_android_host(t.w, host);
  reward_probe& menu = *t.w.create_object("menu")->add_component<reward_probe>();
  t.frames(1);

  AndroidTool::single(t.w).CallAdEvent(AndroidToolEnum::VideoClick, AdCallBack::to(menu, "pay"));
  AndroidTool::single(t.w).Ad2Func();
  EXPECT_TRUE(t.w.log.contains("host GameVideo1(\"1\")"));
  EXPECT_TRUE(t.w.log.contains("host ChaPing()"));

  t.step(2.9);
  EXPECT_EQ(menu.paid, 0);
  // Brings the total to 3.0 s, when the demo host reports the video as watched.
  t.step(0.1);
  EXPECT_EQ(menu.paid, 1);
  // One request brings one report, so more time pays nothing further, and the other advert earns
  // no reward.
  t.step(5.0);
  EXPECT_EQ(menu.paid, 1);
}

TEST(AndroidHosts, DemoHostWaitsInGameTime) {
  test_world t;
  demo_host host(t.w, {});
  attach_android_host(t.w, host);
  reward_probe& menu = *t.w.create_object("menu")->add_component<reward_probe>();
  AndroidTool::single(t.w).CallAdEvent(AndroidToolEnum::VideoClick, AdCallBack::to(menu, "pay"));

  t.w.time.time_scale = 0;
  // 500 frames of 0.02 s are 10 s of real time, far beyond the wait, yet nothing is paid while
  // game time stands still.
  t.frames(500);
  EXPECT_EQ(menu.paid, 0);
  t.w.time.time_scale = 1;
  t.step(3.0);
  EXPECT_EQ(menu.paid, 1);
}

}  // namespace
}  // namespace af
