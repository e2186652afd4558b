#pragma once
// Particles, simulated headless too: each one flies in a straight line from where it was
// emitted until its lifetime is over. The drawing backend reads particles() with their ages.
#include <cstddef>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/lean_copy_vector.h"
#include "platform/core/math.h"

namespace af {

struct particle {
  vec3 start{0};
  vec3 velocity{0};
  float size = 1;
};

// Most emitters of a battle sit idle (no emission, no particle left): those rest out of the
// frame's updates until they are switched on or given particles.
class particle_emitter : public typed_component<particle_emitter> {
  // What every update reads comes first: beside the component's own flags, on the line the
  // frame loop has just read.
  lean_copy_vector<particle> particles_;
  // Beside them, each particle's age and lifetime, the lists filled up to a block of four with
  // particles that never end: a frame ages and checks four at once.
  lean_copy_vector<float> ages_;
  lean_copy_vector<float> lifetimes_;
  bool has_emitted_ = false;
  bool emit_ = true;  // continuous emission
  // Destroys the object once it has emitted and its last particle is gone.
  bool autodestruct_ = false;

 public:
  static constexpr const char* type_name = "particle_emitter";
  float min_emission = 10;  // per second; a burst's count range
  float max_emission = 10;
  float min_energy = 1;  // particle lifetime range, seconds
  float max_energy = 1;
  float min_size = 1;
  float max_size = 1;
  vec4 colour{1, 1, 1, 1};
  vec3 local_velocity{0, 0, 0};  // in the object's own frame
  vec3 rnd_velocity{0, 0, 0};    // up to this much more on each axis, either sign
  // Effect copies play their one-shot when they start.
  bool burst_on_start = false;

  static void describe(describer<particle_emitter>& d);
  void start() override;
  void update() override;

  bool emitting() const { return emit_; }
  void set_emitting(bool on);
  bool autodestruct() const { return autodestruct_; }
  void set_autodestruct(bool on);
  // Emits a count drawn in [min_emission, max_emission] at once, whatever emitting() says.
  void burst();
  std::size_t particle_count() const { return particles_.size(); }
  const std::vector<particle>& particles() const { return particles_; }
  float age(std::size_t i) const { return ages_[i]; }
  float lifetime(std::size_t i) const { return lifetimes_[i]; }
  vec3 position(std::size_t i) const {
    return particles_[i].start + particles_[i].velocity * ages_[i];
  }

 private:
  void age_particles(float dt);
  void remove_ended();
  void add_particle(const particle& p, float lifetime);
  void emit_continuously(float dt);
  void emit_particles(int count);
  bool done() const { return has_emitted_ && particles_.empty() && autodestruct_; }
  // Rests while an update would do nothing.
  void settle() { set_resting(!emit_ && particles_.empty() && !done()); }

  float emission_carry_ = 0;  // fraction of a particle owed from earlier frames
};

}  // namespace af
