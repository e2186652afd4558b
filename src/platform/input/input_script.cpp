/*
 * Parses a text of timed input and replays it into the world's input service. parse turns each
 * action line into a closure stored with its time, and keeps frame durations and the end time
 * apart. During a run frame_duration and ended answer for a given time, while before_frame feeds
 * the lines that are due. Two cursors walk the lists and only move forward, so times must not
 * decrease. Mistakes in the text throw while parsing, but a click's target is looked up when its
 * line is fed and can throw in the middle of a run.
 */
#include "platform/input/input_script.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "platform/core/bounded_file.h"
#include "platform/core/char_conv.h"
#include "platform/core/text_excerpt.h"
#include "platform/ui/ui_image.h"

namespace af {

namespace {
constexpr double time_epsilon = 1e-6;  // sums of frame durations are not exact
// A click's press reaches the game in the frame it is fed, its release in the next one, where
// the overlay calls the handler; the frame after that sees what the handler did.
constexpr std::uint64_t frames_per_click = 2;
constexpr std::string_view spaces = " \t\r";
// Far more than any script needs; a device file or a pipe would otherwise be read forever.
constexpr std::uintmax_t max_file_bytes = 16u << 20;
constexpr std::size_t path_excerpt_bytes = 200;
constexpr int max_screen_side = 16384;

std::string in_quotes(std::string_view text) { return "'" + text_excerpt(text) + "'"; }

std::string seconds_text(double s) {
  char text[32];
  // For messages only: seven digits show 0.1 as "0.1", not the full expansion of the double.
  std::snprintf(text, sizeof text, "%.7g", s);
  return text;
}

// A cursor over one line. Each read skips blanks and cuts what it took off the front of rest_, so
// parsers must ask for words in the order they stand. It keeps a reference to the origin and a
// view of the text, and both must outlive it.
class line_reader {
 public:
  line_reader(const std::string& origin, int number, std::string_view text)
      : origin_(origin), number_(number), rest_(text) {}

  // Marked noreturn so that parsers which return a value can end in a call to it.
  [[noreturn]] void fail(const std::string& what) const {
    throw input_script_error(origin_ + ":" + std::to_string(number_) + ": " + what);
  }

  bool at_end() {
    skip_spaces();
    return rest_.empty();
  }

  // Leaves the word in place: parse looks at the action here to sort out frame, end and click, and
  // parse_action then reads the same word again.
  std::string_view peek_word() {
    skip_spaces();
    return rest_.substr(0, rest_.find_first_of(spaces));
  }

  std::string_view word(const char* what) {
    skip_spaces();
    // On the last word this is npos, and substr then takes all that is left.
    std::size_t end = rest_.find_first_of(spaces);
    std::string_view w = rest_.substr(0, end);
    if (w.empty()) fail(std::string("missing ") + what);
    rest_.remove_prefix(w.size());
    return w;
  }

  // The rest of the line, for object names that may hold spaces.
  std::string remainder(const char* what) {
    skip_spaces();
    // On a blank rest the search gives npos, and npos + 1 wraps to 0, so the name comes out empty
    // and fails below. Spaces inside a name stay: "New Game  " becomes "New Game".
    std::string_view r = rest_.substr(0, rest_.find_last_not_of(spaces) + 1);
    if (r.empty()) fail(std::string("missing ") + what);
    rest_ = {};
    return std::string(r);
  }

  template <class N>
  N number(const char* what) {
    std::string_view w = word(what);
    N v{};
    auto [end, ec] = af::from_chars(w.data(), w.data() + w.size(), v);
    // The end must be reached as well, otherwise "12px" would pass as 12.
    if (ec != std::errc() || end != w.data() + w.size())
      fail(std::string("bad ") + what + " " + in_quotes(w));
    // from_chars accepts "inf" and "nan", and a NaN time would slip through later comparisons.
    if constexpr (std::is_floating_point_v<N>)
      if (!std::isfinite(v)) fail(std::string("the ") + what + " must be a finite number");
    return v;
  }

  void finish() {
    // Run after each line's parser, so a surplus word, as in "key down j k", is an error and not
    // silently dropped.
    if (!at_end()) fail("unexpected " + in_quotes(rest_) + " at the end of the line");
  }

 private:
  void skip_spaces() {
    // A blank rest gives npos; min brings it down to the size, as remove_prefix is undefined
    // beyond that.
    rest_.remove_prefix(std::min(rest_.find_first_not_of(spaces), rest_.size()));
  }

  const std::string& origin_;
  int number_;
  std::string_view rest_;
};

using feeder = std::function<void(af::world&)>;

bool is_down(line_reader& r) {
  std::string_view d = r.word("down or up");
  if (d != "down" && d != "up") r.fail("expected down or up, got " + in_quotes(d));
  return d == "down";
}

feeder parse_key(line_reader& r) {
  bool down = is_down(r);
  // Copied into a string because the closure outlives the line the view points into.
  std::string name(r.word("key name"));
  if (!input_service::is_key_name(name)) r.fail("unknown key " + in_quotes(name));
  return [down, name](af::world& w) { down ? w.input.key_down(name) : w.input.key_up(name); };
}

feeder parse_button(line_reader& r) {
  bool down = is_down(r);
  int n = r.number<int>("button number");
  if (n < 0 || n >= input_service::joystick_button_count)
    r.fail("button " + std::to_string(n) + " is outside 0.." +
           std::to_string(input_service::joystick_button_count - 1));
  return [down, n](af::world& w) { down ? w.input.button_down(n) : w.input.button_up(n); };
}

feeder parse_axis(line_reader& r) {
  std::string name(r.word("axis name"));
  if (!input_service::is_axis_name(name)) r.fail("unknown axis " + in_quotes(name));
  // Read as a word, not with number, since "none" is allowed here.
  std::string_view v = r.word("axis value");
  if (v == "none") return [name](af::world& w) { w.input.clear_axis_override(name); };
  float value = 0;
  auto [end, ec] = af::from_chars(v.data(), v.data() + v.size(), value);
  // The range is tested as a negated "inside", so NaN, which fails every comparison, is refused
  // too.
  if (ec != std::errc() || end != v.data() + v.size() || !(value >= -1 && value <= 1))
    r.fail("axis value " + in_quotes(v) + " is neither none nor a number in -1..1");
  return [name, value](af::world& w) { w.input.override_axis(name, value); };
}

// `fingers` holds the ids down before this line.
feeder parse_touch(line_reader& r, std::vector<int>& fingers) {
  std::string_view what = r.word("touch begin, move, end or cancel");
  int id = r.number<int>("touch id");
  if (id < 0) r.fail("touch ids start at 0");
  // push_back below may invalidate this iterator. It is used afterwards only for end and cancel,
  // and those do not push.
  const auto down = std::find(fingers.begin(), fingers.end(), id);
  // Fingers are counted in line order while parsing, so a script with too many down at once fails
  // before the run starts. A second begin for an id already down takes no further place, and its
  // line is still kept.
  if (what == "begin" && down == fingers.end()) {
    if (fingers.size() >= static_cast<std::size_t>(input_service::max_touches))
      r.fail("touch " + std::to_string(id) + " would be finger " +
             std::to_string(input_service::max_touches + 1) + " down at once (at most " +
             std::to_string(input_service::max_touches) + ")");
    fingers.push_back(id);
  }
  if ((what == "end" || what == "cancel") && down != fingers.end()) fingers.erase(down);
  // x and y are read in separate statements because the order in which a call's arguments are
  // evaluated is unspecified; read inside vec2(...) they could be swapped.
  auto position = [&r] {
    float x = r.number<float>("x");
    float y = r.number<float>("y");
    return vec2(x, y);
  };
  if (what == "begin") {
    vec2 p = position();
    return [id, p](af::world& w) { w.input.touch_begin(id, p); };
  }
  if (what == "move") {
    vec2 p = position();
    return [id, p](af::world& w) { w.input.touch_move(id, p); };
  }
  if (what == "end") return [id](af::world& w) { w.input.touch_end(id); };
  if (what == "cancel") return [id](af::world& w) { w.input.touch_cancel(id); };
  r.fail("expected touch begin, move, end or cancel, got " + in_quotes(what));
}

// The object is looked up when the line is fed; the press and the release reach the game in two
// successive frames.
feeder parse_click(line_reader& r, const std::string& origin, int number) {
  std::string name = r.remainder("object name");
  // The closure may throw long after parsing, so it carries the line's place in the script with
  // it.
  std::string where = origin + ":" + std::to_string(number) + ": ";
  return [name, where](af::world& w) {
    scene_object* o = w.find(name);
    if (!o)
      throw input_script_error(where + "no active object named " + in_quotes(name) + " to click");
    auto* image = o->get_component<ui_image>();
    if (!image) throw input_script_error(where + in_quotes(name) + " has no ui_image to click");
    // The move comes first so that the press lands on the image's centre.
    w.input.mouse_move(image->centre());
    w.input.mouse_down();
    w.input.mouse_up();
  };
}

feeder parse_mouse(line_reader& r) {
  std::string_view what = r.word("mouse move, down or up");
  if (what == "move") {
    float x = r.number<float>("x");
    float y = r.number<float>("y");
    return [p = vec2(x, y)](af::world& w) { w.input.mouse_move(p); };
  }
  if (what == "down") return [](af::world& w) { w.input.mouse_down(); };
  if (what == "up") return [](af::world& w) { w.input.mouse_up(); };
  r.fail("expected mouse move, down or up, got " + in_quotes(what));
}

// Two numbers, each within [lo, hi].
vec2 pair_in(line_reader& r, const char* what, float lo, float hi) {
  float x = r.number<float>(what);
  float y = r.number<float>(what);
  // Negated for the same reason as the axis range: a NaN would not count as inside.
  if (!(x >= lo && x <= hi && y >= lo && y <= hi))
    r.fail(std::string(what) + " must lie in " + seconds_text(lo) + ".." + seconds_text(hi));
  return vec2(x, y);
}

feeder parse_stick(line_reader& r) {
  vec2 v = pair_in(r, "stick value", -1, 1);
  return [v](af::world& w) { w.input.set_stick(v); };
}

feeder parse_dead_zone(line_reader& r) {
  vec2 v = pair_in(r, "dead zone", 0, input_service::max_dead_zone);
  return [v](af::world& w) { w.input.set_dead_zone(v); };
}

feeder parse_screen(line_reader& r) {
  int width = r.number<int>("screen width");
  int height = r.number<int>("screen height");
  if (width < 1 || height < 1 || width > max_screen_side || height > max_screen_side)
    r.fail("screen size must lie in 1.." + std::to_string(max_screen_side) + " pixels");
  return [width, height](af::world& w) { w.input.set_screen_size(width, height); };
}

// Binds each action word to its parser, which reads its own operands and leaves the check for
// surplus words to the caller. `fingers` is the one state passed from line to line. An action the
// recorder is to write needs the same wording in input_recorder::action_text.
feeder parse_action(line_reader& r, const std::string& origin, int number,
                    std::vector<int>& fingers) {
  std::string_view kind = r.word("action");
  if (kind == "key") return parse_key(r);
  if (kind == "button") return parse_button(r);
  if (kind == "axis") return parse_axis(r);
  if (kind == "touch") return parse_touch(r, fingers);
  if (kind == "click") return parse_click(r, origin, number);
  if (kind == "mouse") return parse_mouse(r);
  if (kind == "stick") return parse_stick(r);
  if (kind == "deadzone") return parse_dead_zone(r);
  if (kind == "screen") return parse_screen(r);
  r.fail("unknown action " + in_quotes(kind));
}
}  // namespace

input_script input_script::from_file(const std::filesystem::path& file) {
  const std::string origin = text_excerpt(file.string(), path_excerpt_bytes);
  std::string error;
  std::optional<std::string> text = bounded_file{max_file_bytes, "an input script"}.read(file, error);
  if (!text) throw input_script_error(origin + ": " + error);
  return parse(*text, origin);
}

input_script input_script::parse(const std::string& text, const std::string& origin) {
  input_script script;
  std::istringstream in(text);
  std::string raw;
  std::vector<int> fingers;
  for (int number = 1; std::getline(in, raw); ++number) {
    std::string_view content(raw);
    // '#' starts a comment wherever it stands, so the name of an object to click cannot contain
    // one. Without it find gives npos and the whole line stays.
    content = content.substr(0, content.find('#'));
    line_reader r(origin, number, content);
    // Looks at the raw line, so a NUL inside a comment is refused as well.
    if (raw.find('\0') != std::string::npos) r.fail("a NUL byte in the line");
    if (r.at_end()) continue;
    double time = r.number<double>("time");
    if (!(time >= 0)) r.fail("the time must be 0 seconds or more");
    // Equal times are fine: such lines are fed in the order they are written.
    if (time < script.last_time_)
      r.fail("time goes back (" + seconds_text(time) + " after " + seconds_text(script.last_time_) +
             ")");
    // Updated for frame and end lines too, so they take part in the order check and in
    // end_at_last_line.
    script.last_time_ = time;
    const std::string_view kind = r.peek_word();
    if (kind == "frame") {
      r.word("frame");
      const double seconds = r.number<double>("frame duration");
      if (!(seconds >= min_frame_seconds && seconds <= max_frame_seconds))
        r.fail("frame duration " + seconds_text(seconds) + " is outside " +
               seconds_text(min_frame_seconds) + ".." + seconds_text(max_frame_seconds) + " s");
      r.finish();
      script.frames_.push_back({time, seconds});
      continue;
    }
    if (kind == "end") {
      r.word("end");
      r.finish();
      // The first end line counts. Lines after it are still checked and stored.
      if (!script.end_time_) script.end_time_ = time;
      continue;
    }
    const bool click = kind == "click";
    feeder feed = parse_action(r, origin, number, fingers);
    r.finish();
    script.lines_.push_back({time, std::move(feed), click});
  }
  return script;
}

std::optional<double> input_script::frame_duration(double now) {
  // Passes every duration that has begun and uses the last one. With 0.02 set at 0 and 0.05 set at
  // 0.04, a clock at 0.03999999 already gives 0.05. Since the cursor does not go back, calls must
  // come with times that do not decrease.
  while (next_frame_ < frames_.size() && frames_[next_frame_].time <= now + time_epsilon)
    ++next_frame_;
  // No duration has begun yet, so the choice is left to the caller.
  if (next_frame_ == 0) return std::nullopt;
  return frames_[next_frame_ - 1].seconds;
}

double input_script::end_at_last_line() {
  // Replaces the time of an end line, if the script had one.
  end_time_ = last_time_;
  return last_time_;
}

// A script without an end time does not end by itself.
bool input_script::ended(double now) const { return end_time_ && *end_time_ <= now + time_epsilon; }

void input_script::before_frame(af::world& w) {
  // The recorder stamps events from this same unscaled clock, so a recorded event falls due in the
  // frame that took it in.
  const double now = w.time.precise_real_time() + time_epsilon;
  while (next_ < lines_.size() && lines_[next_].time <= now) {
    const line& l = lines_[next_];
    if (l.click) {
      // Two clicks due at once are spread out: the first, fed in frame 60, sets the limit to 62,
      // so the second waits through frame 61. Returning here, not skipping ahead, holds back the
      // lines behind it as well.
      if (w.frame_count() < clicks_free_at_frame_) return;  // later lines keep their order
      clicks_free_at_frame_ = w.frame_count() + frames_per_click;
    }
    l.feed(w);
    ++next_;
  }
}

}  // namespace af
