/*
 * Writes input events as lines of an input script. fed only collects them; frame_begun, called
 * once the world's clock has moved on, stamps them with the new time and writes them, and finish
 * adds the end line. A failed write or flush sets a flag that stays set while recording goes on,
 * so the caller learns of it from finish or failed.
 */
#include "platform/input/input_recorder.h"

#include <array>
#include <stdexcept>

#include "platform/core/char_conv.h"

namespace af {

namespace {
// The shortest text that reads back as the same number.
template <class N>
std::string exact(N v) {
  std::array<char, 64> text;
  auto [end, ec] = af::to_chars(text.data(), text.data() + text.size(), v);
  return std::string(text.data(), ec == std::errc() ? end : text.data());
}

std::string point(vec2 p) { return exact(p.x) + " " + exact(p.y); }

std::string whole_point(vec2 p) {
  // The script reader takes screen sizes as integers, so they are written without a fraction or an
  // exponent.
  return std::to_string(static_cast<int>(p.x)) + " " + std::to_string(static_cast<int>(p.y));
}
}  // namespace

input_recorder::input_recorder(const std::filesystem::path& file,
                               const std::vector<std::string>& header, const input_service& in,
                               const time_service& time)
    : file_(file), out_(std::fopen(file.c_str(), "w")), in_(in), time_(time) {
  if (!out_) throw input_recorder_error(file.string() + ": cannot write the recording");
  // The reader cuts a line at '#', so these lines replay as blank ones. A header string must not
  // hold a line break, or its remainder would be read as a script line.
  for (const std::string& line : header) std::fprintf(out_, "# %s\n", line.c_str());
}

input_recorder::~input_recorder() {
  // Closing writes no end line; a recording has one only if finish was called.
  if (out_) std::fclose(out_);
}

std::string input_recorder::action_text(const input_event& e) {
  using k = input_event_kind;
  const std::string id = std::to_string(e.index);
  switch (e.kind) {
    case k::key_down:
      return "key down " + std::string(input_service::key_name(e.index));
    case k::key_up:
      return "key up " + std::string(input_service::key_name(e.index));
    case k::button_down:
      return "button down " + id;
    case k::button_up:
      return "button up " + id;
    case k::stick:
      return "stick " + point(e.position);
    case k::axis_override:
      // An event without a value stands for a cleared override; parse_axis turns "none" back into
      // clear_axis_override.
      return "axis " + std::string(input_service::axis_name(e.index)) + " " +
             (e.value ? exact(*e.value) : "none");
    case k::touch_begin:
      return "touch begin " + id + " " + point(e.position);
    case k::touch_move:
      return "touch move " + id + " " + point(e.position);
    case k::touch_end:
      return "touch end " + id;
    case k::touch_cancel:
      return "touch cancel " + id;
    case k::mouse_move:
      return "mouse move " + point(e.position);
    case k::mouse_down:
      return "mouse down";
    case k::mouse_up:
      return "mouse up";
    case k::screen_size:
      return "screen " + whole_point(e.position);
    case k::dead_zone:
      return "deadzone " + point(e.position);
  }
  return {};
}

void input_recorder::fed(const input_event& e) {
  // A stick held still is fed again every frame; only a change does anything.
  if (e.kind == input_event_kind::stick) {
    // stick_ starts at the centre, so a stick that has not moved yet leaves no line either.
    if (e.position == stick_) return;
    stick_ = e.position;
  }
  pending_.push_back(e);
}

void input_recorder::frame_begun(double dt) {
  const bool first = !started_;
  if (first) {
    started_ = true;
    const vec2 screen(static_cast<float>(in_.screen_width()),
                      static_cast<float>(in_.screen_height()));
    // Stamped 0 although the clock has already moved, so a replay has the size and dead zone set
    // no later than the first recorded event.
    write_line(0, "screen " + whole_point(screen));
    write_line(0, "deadzone " + point(in_.dead_zone()));
  }
  // Compared exactly, because even a tiny difference would add up in the replayed clock. The line
  // carries the time the frame starts: with frames of 0.02, 0.02 and 0.05 s, the 0.05 is written
  // at 0.04. It goes before the events, whose time is the frame's end, since the script's times
  // may not go back.
  if (dt != frame_seconds_) {
    write_line(frame_start_, "frame " + exact(dt));
    frame_seconds_ = dt;
  }
  // The world has advanced its clock: this is the time the script's lines are compared with.
  const double now = time_.precise_real_time();
  for (const input_event& e : pending_) write_line(now, action_text(e));
  // A run that dies keeps what it recorded up to its last frame; the first frame's flush finds
  // a file that takes nothing at once.
  if ((first || !pending_.empty()) && std::fflush(out_) != 0) failed_ = true;
  pending_.clear();
  frame_start_ = now;
}

bool input_recorder::finish() {
  // Stamped with the end of the last frame, so a replay runs that frame before it counts as ended.
  write_line(frame_start_, "end");
  if (std::fflush(out_) != 0) failed_ = true;
  return !failed_;
}

void input_recorder::write_line(double time, const std::string& action) {
  if (std::fprintf(out_, "%s %s\n", exact(time).c_str(), action.c_str()) < 0) failed_ = true;
}

}  // namespace af
