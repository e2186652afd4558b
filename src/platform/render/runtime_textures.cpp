/*
 * Keeps one process-wide table of named pictures, where each put replaces the name's entry and
 * stamps it with a new version.
 */
#include "platform/render/runtime_textures.h"

#include <map>

namespace af {

namespace {
std::map<std::string, runtime_texture, std::less<>>& table() {
  static std::map<std::string, runtime_texture, std::less<>> t;
  return t;
}
// Shared by all names and not reset by clear(), so a name put again afterwards still gets a new
// version.
std::uint64_t next_version = 1;
}  // namespace

void runtime_textures::put(const std::string& name, std::shared_ptr<const image_data> image) {
  table()[name] = {std::move(image), next_version++};
}

// The pointer holds until clear(); putting the same name again changes the entry it points to.
const runtime_texture* runtime_textures::find(std::string_view name) {
  auto it = table().find(name);
  return it == table().end() ? nullptr : &it->second;
}

void runtime_textures::clear() { table().clear(); }

}  // namespace af
