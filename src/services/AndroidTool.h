#pragma once
// The game's only door to the Android side: adverts, privacy notice, customer service, more
// games, exit flow, and the channel tag the host reports. One instance for the whole run, on
// the scene object "AndroidObj", which the host addresses its reports to.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"

namespace af {

class android_host;
class world;

// Advert event kinds.
enum class AndroidToolEnum : std::int32_t { None = 0, VideoClick = 1 };

// A component's no-argument method, named in its describe table. The component is held weakly:
// a callback whose component has been destroyed is never called.
struct AdCallBack {
  ref<component> target;
  const method_info* method = nullptr;

  // The method must be in the target's describe table and take no argument.
  static AdCallBack to(component& target, std::string_view method_name);
  bool empty() const { return method == nullptr; }
  bool operator==(const AdCallBack& o) const {
    return target.raw == o.target.raw && method == o.method;
  }
};

class AndroidTool : public typed_component<AndroidTool> {
 public:
  static constexpr const char* type_name = "AndroidTool";

  static constexpr std::string_view objName = "AndroidObj";
  static constexpr std::string_view gameVideo1 = "GameVideo1";
  static constexpr std::string_view gameVideo2 = "ChaPing";
  static constexpr std::string_view gameVideo3 = "BtnChaPing";
  static constexpr std::string_view gameVideo4 = "KeFu";
  static constexpr std::string_view gameVideo5 = "MoreGame";
  static constexpr std::string_view gameVideo6 = "WyxToAndroidExit";
  static constexpr std::string_view gameVideo7 = "TimerAD";
  static constexpr std::string_view gameVideo8 = "DeleteAllAD";
  static constexpr std::string_view showBanner = "ShowBanner";
  static constexpr std::string_view Version = "Version";
  static constexpr std::string_view showPrivacy = "showPrivacy";

  // Longest channel tag kept; the host's tags are short words.
  static constexpr std::size_t max_version_length = 64;

  static inline ref<AndroidTool> _single;

  // Null where the application has no host: calls are then only logged.
  android_host* jo = nullptr;
  // Advert event value -> its callback (empty: none).
  std::map<std::int32_t, AdCallBack> actions;

  static void describe(describer<AndroidTool>& d) {
    d.method("AdSuccessCallBack", &AndroidTool::AdSuccessCallBack)
        .method("SetVersion", &AndroidTool::SetVersion);
  }
  void awake() override;

  // The bridge, made on first use on its own object that survives scene loads.
  static AndroidTool& single(af::world& w);

  void Ad1Func(int i);
  void Ad2Func();
  void Ad3Func();
  void AdBanner();
  void ShowYs();
  void KeFu();
  void MoreGame();
  void ExitCallBack();
  void TimerAD();
  void DeleteAllAD();
  void IniVersion();

  void CallAdEvent(AndroidToolEnum type, const AdCallBack& callback);
  void RemoveEvent(AndroidToolEnum type, const AdCallBack& callback);
  // From the host, by message: a rewarded video for the event value in iStr was watched.
  void AdSuccessCallBack(std::string iStr);

  // From the host, by message: the distribution channel ("Vivo", "Oppo", "Other").
  void SetVersion(std::string tag);
  std::string GetVersion() const;
  void UpdateVersion(object_ref kefu, object_ref moregame);

 private:
  void call_host(std::string_view log_line, std::string_view method,
                 const std::vector<std::string>& args = {});
};

// "None", "VideoClick", or the number itself for other values.
std::string to_string(AndroidToolEnum e);

}  // namespace af
