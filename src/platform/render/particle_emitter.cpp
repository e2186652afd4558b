#include "platform/render/particle_emitter.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

#include "platform/core/scene_object.h"
#include "platform/core/world.h"

namespace af {

namespace {
// Particles a burst or a second may make: more is a mistake, and each one takes memory.
constexpr float max_emission_count = 10000;
// Room made at an emitter's first emission, enough for a tracer or a small effect: a fight's
// start then does not grow thousands of particle lists step by step.
constexpr std::size_t first_room = 16;
// The lifetime of the fillers beside the last particles.
constexpr float endless = std::numeric_limits<float>::infinity();
}  // namespace

void particle_emitter::describe(describer<particle_emitter>& d) {
  d.field("emit", &particle_emitter::emit_)
      .field("min_emission", &particle_emitter::min_emission, between(0, max_emission_count))
      .field("max_emission", &particle_emitter::max_emission, between(0, max_emission_count))
      .field("min_energy", &particle_emitter::min_energy, between(0, 3600))
      .field("max_energy", &particle_emitter::max_energy, between(0, 3600))
      .field("min_size", &particle_emitter::min_size, between(0, 1000))
      .field("max_size", &particle_emitter::max_size, between(0, 1000))
      .field("colour", &particle_emitter::colour, between(0, 1))
      .field("local_velocity", &particle_emitter::local_velocity)
      .field("rnd_velocity", &particle_emitter::rnd_velocity)
      .field("autodestruct", &particle_emitter::autodestruct_)
      .field("burst_on_start", &particle_emitter::burst_on_start)
      .method("burst", &particle_emitter::burst);
}

void particle_emitter::start() {
  if (burst_on_start) burst();
  settle();
}

void particle_emitter::update() {
  float dt = world().time.delta_time();
  age_particles(dt);
  if (emit_) emit_continuously(dt);
  if (done())
    world().destroy(&object());
  else
    settle();
}

void particle_emitter::set_emitting(bool on) {
  emit_ = on;
  settle();
}

void particle_emitter::set_autodestruct(bool on) {
  autodestruct_ = on;
  settle();
}

void particle_emitter::burst() {
  emit_particles(static_cast<int>(world().random.range(min_emission, max_emission)));
}

void particle_emitter::age_particles(float dt) {
  using four_floats = float __attribute__((vector_size(4 * sizeof(float))));
  using four_ints = std::int32_t __attribute__((vector_size(4 * sizeof(float))));
  four_ints ended{};
  // Held apart from the lists: a store through them could otherwise move the lists' own
  // pointers, and each block would read those again.
  float* const ages = ages_.data();
  const float* const lifetimes = lifetimes_.data();
  const std::size_t count = ages_.size();
  for (std::size_t at = 0; at < count; at += 4) {
    four_floats age, lifetime;
    std::memcpy(&age, ages + at, sizeof age);
    std::memcpy(&lifetime, lifetimes + at, sizeof lifetime);
    age += dt;
    std::memcpy(ages + at, &age, sizeof age);
    ended |= age >= lifetime;
  }
  if (ended[0] | ended[1] | ended[2] | ended[3]) remove_ended();
}

// The others keep their order, as the draws made them.
void particle_emitter::remove_ended() {
  const std::size_t count = particles_.size();
  std::size_t kept = 0;
  while (kept < count && !(ages_[kept] >= lifetimes_[kept])) ++kept;
  for (std::size_t i = kept + 1; i < count; ++i) {
    if (ages_[i] >= lifetimes_[i]) continue;
    particles_[kept] = particles_[i];
    ages_[kept] = ages_[i];
    lifetimes_[kept] = lifetimes_[i];
    ++kept;
  }
  particles_.resize(kept);
  for (std::size_t i = kept; i < ages_.size(); ++i) {
    ages_[i] = 0;
    lifetimes_[i] = endless;
  }
  const std::size_t blocks = (kept + 3) / 4 * 4;
  ages_.resize(blocks);
  lifetimes_.resize(blocks);
}

void particle_emitter::add_particle(const particle& p, float lifetime) {
  const std::size_t i = particles_.size();
  if (i == ages_.size())
    for (int filler = 0; filler < 4; ++filler) {
      ages_.push_back(0);
      lifetimes_.push_back(endless);
    }
  particles_.push_back(p);
  ages_[i] = 0;
  lifetimes_[i] = lifetime;
}

void particle_emitter::emit_continuously(float dt) {
  emission_carry_ += world().random.range(min_emission, max_emission) * dt;
  int count = static_cast<int>(emission_carry_);
  emission_carry_ -= static_cast<float>(count);
  emit_particles(count);
}

void particle_emitter::emit_particles(int count) {
  if (count <= 0) return;
  if (particles_.capacity() == 0) {
    const std::size_t room = std::max(first_room, static_cast<std::size_t>(count) + 3);
    particles_.reserve(room);
    ages_.reserve(room);
    lifetimes_.reserve(room);
  }
  has_emitted_ = true;
  set_resting(false);
  random_source& rnd = world().random;
  // Where the particles fly only shows; their draws belong to the fight and stay.
  const bool shown = world().drawn;
  const vec3 from = shown ? object().position() : vec3(0);
  const quat turn = shown ? object().rotation() : quat(1, 0, 0, 0);
  for (int i = 0; i < count; ++i) {
    particle p;
    p.start = from;
    vec3 spread{rnd.range(-1.0f, 1.0f), rnd.range(-1.0f, 1.0f), rnd.range(-1.0f, 1.0f)};
    if (shown) p.velocity = turn * (local_velocity + rnd_velocity * spread);
    const float lifetime = rnd.range(min_energy, max_energy);
    p.size = rnd.range(min_size, max_size);
    add_particle(p, lifetime);
  }
}

}  // namespace af
