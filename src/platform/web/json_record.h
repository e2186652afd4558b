#pragma once
// Plain records filled from JSON text by field name, through their describe tables. A key the
// record lacks is ignored, a key the text lacks (or null) leaves the field as it was, and a
// value of the wrong type is an error, and so is text nested more than 16 deep: replies come
// from servers we do not control.
#include <string>
#include <string_view>

#include "platform/core/reflection.h"

namespace af {

// Empty when the text filled the record; else what was wrong, naming the key. The record may
// be partly filled on error.
std::string read_json_record(std::string_view text, const type_description& table, void* record);

template <described_record T>
std::string read_json_record(std::string_view text, T& record) {
  return read_json_record(text, record_description<T>(), &record);
}

}  // namespace af
