/*
 * Sends named calls to the Android host and takes its answers back as messages. CallAdEvent files
 * a callback under an event number and asks the host for a video with that number; when the host
 * sends the number back as text, AdSuccessCallBack looks the callback up and runs it. The host
 * pointer is fetched in awake, and until then calls are only logged. The channel tag goes another
 * way: SetVersion writes it to the progress store and UpdateVersion reads it from there to decide
 * which buttons to show.
 */
#include "services/AndroidTool.h"

#include <cassert>

#include "platform/core/char_conv.h"
#include "progress/store_keys.h"
#include "platform/host/android_host.h"
#include "platform/store/progress_store.h"
#include "platform/core/scene_object.h"
#include "platform/core/text_excerpt.h"
#include "platform/core/world.h"

namespace af {

namespace {
constexpr AndroidToolEnum all_events[] = {AndroidToolEnum::None, AndroidToolEnum::VideoClick};
constexpr std::size_t max_logged_host_text = 32;

// The cast matters where char is signed: the bytes of non-ASCII UTF-8 text would be negative there
// and count as control characters.
bool has_control_characters(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return true;
  return false;
}

// Host text goes into the log quoted.
std::string loggable(std::string_view host_text) {
  return "\"" + text_excerpt(host_text, max_logged_host_text) + "\"";
}

// The whole text has to be the number: "1" gives 1, while "1x" is refused because parsing stops
// before the end.
bool parse_event_value(const std::string& text, std::int32_t& value) {
  const char* end = text.data() + text.size();
  auto [stop, ec] = af::from_chars(text.data(), end, value);
  return !text.empty() && ec == std::errc() && stop == end;
}

void show(object_ref o) {
  if (o) o->set_active(true);
}
}  // namespace

std::string to_string(AndroidToolEnum e) {
  switch (e) {
    case AndroidToolEnum::None:
      return "None";
    case AndroidToolEnum::VideoClick:
      return "VideoClick";
  }
  return std::to_string(static_cast<std::int32_t>(e));
}

AdCallBack AdCallBack::to(component& target, std::string_view method_name) {
  const method_info* m = target.type().description.find_method(method_name);
  // With asserts compiled out, a wrong name gives an empty callback. CallAdEvent still requests
  // the video then, and the host's report ends in the error line for an event without data.
  assert(m && !m->takes_arg && "an advert callback is a describe'd method without argument");
  if (!m || m->takes_arg) return {};
  return {ref<component>(&target), m};
}

// --- lifetime ----------------------------------------------------------------------------

AndroidTool& AndroidTool::single(af::world& w) {
  if (!_single) {
    scene_object* o = w.create_object(std::string(objName));
    o->keep_across_scene_loads();
    _single = o->add_component<AndroidTool>();
  }
  return *_single;
}

void AndroidTool::awake() {
  // The host's reports go to one object by name, so a second bridge would take them at random.
  if (_single && _single.get() != this) {
    world().log.warning("AndroidTool: a bridge exists already, removing the copy");
    world().destroy(&object());
    // The copy leaves with jo still null, so a call that reaches it is logged and goes no further.
    return;
  }
  _single = this;
  object().keep_across_scene_loads();
  for (AndroidToolEnum e : all_events) actions[static_cast<std::int32_t>(e)] = {};
  jo = world().host;
}

// --- calls to the host -------------------------------------------------------------------

void AndroidTool::call_host(std::string_view log_line, std::string_view method,
                            const std::vector<std::string>& args) {
  world().log.info(log_line);
  if (jo) jo->call(method, args);
}

void AndroidTool::Ad1Func(int i) {
  // The number travels as decimal text and has to come back unchanged, since it is the key into
  // actions. A value without an enumerator is allowed: 7 is logged as "7".
  call_host("视频广告" + to_string(AndroidToolEnum{i}), gameVideo1, {std::to_string(i)});
}
void AndroidTool::Ad2Func() { call_host("插屏广告", gameVideo2); }
void AndroidTool::Ad3Func() { call_host("按钮插屏广告", gameVideo3); }
void AndroidTool::AdBanner() { call_host("Banner广告", showBanner); }
void AndroidTool::ShowYs() { call_host("显示隐私协议", showPrivacy); }
void AndroidTool::KeFu() { call_host("联系客服", gameVideo4); }
void AndroidTool::MoreGame() { call_host("更多精彩", gameVideo5); }
void AndroidTool::ExitCallBack() { call_host("退出广告", gameVideo6); }
void AndroidTool::TimerAD() { call_host("计时广告", gameVideo7); }
void AndroidTool::DeleteAllAD() { call_host("删除广告", gameVideo8); }
void AndroidTool::IniVersion() { call_host("选择版本", Version); }

// --- advert events -----------------------------------------------------------------------

void AndroidTool::CallAdEvent(AndroidToolEnum type, const AdCallBack& callback) {
  // Stored before the host is called, so that even an immediate report finds it. There is one slot
  // per event: a second callback replaces the first.
  actions[static_cast<std::int32_t>(type)] = callback;
  Ad1Func(static_cast<int>(type));
}

void AndroidTool::RemoveEvent(AndroidToolEnum type, const AdCallBack& callback) {
  auto it = actions.find(static_cast<std::int32_t>(type));
  // Clears the slot only if it still holds this very callback, so a late removal cannot wipe one
  // that another component has registered since.
  if (it != actions.end() && it->second == callback) it->second = {};
}

void AndroidTool::AdSuccessCallBack(std::string iStr) {
  std::int32_t i = 0;
  if (!parse_event_value(iStr, i)) {
    world().log.error("此委托的事件值不是数字" + loggable(iStr));
    return;
  }
  auto it = actions.find(i);
  if (it == actions.end() || it->second.empty()) {
    world().log.error("此委托没有数据" + to_string(AndroidToolEnum{i}));
    return;
  }
  // Kept in place: a later report for the same event calls it again.
  AdCallBack callback = it->second;
  // The reference is weak, so a filled slot can still have lost its component; that case is told
  // apart from an empty slot.
  component* target = callback.target.get();
  if (!target) {
    world().log.warning("此委托的组件已销毁" + to_string(AndroidToolEnum{i}));
    return;
  }
  callback.method->call(target, {});
}

// --- channel tag -------------------------------------------------------------------------

void AndroidTool::SetVersion(std::string tag) {
  // A refused tag leaves the one stored earlier in force. The limit counts bytes, and a tag of
  // exactly 64 is kept.
  if (tag.size() > max_version_length || has_control_characters(tag)) {
    world().log.warning("AndroidTool: channel tag not kept " + loggable(tag));
    return;
  }
  world().store->set_string(store_key::version_num, tag);
}

std::string AndroidTool::GetVersion() const {
  return world().store->get_string(store_key::version_num);
}

void AndroidTool::UpdateVersion(object_ref kefu, object_ref moregame) {
  world().log.info("zzz更新版本配置");
  // The match is exact, case included. No branch hides anything, so with another tag both objects
  // stay as they were.
  std::string tag = GetVersion();
  if (tag == "Vivo") {
    show(kefu);
  } else if (tag == "Oppo") {
    show(moregame);
    show(kefu);
  }
}

}  // namespace af
