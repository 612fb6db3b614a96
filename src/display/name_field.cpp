#include "display/name_field.h"

#include "runtime.h"

#include <functional>
#include <utility>

namespace {

// The name screen waits for each key of the name at line 145 and takes a
// name of up to 21 bytes: the 21st ends the field as Enter does.
constexpr std::int32_t name_key_line = 145;
constexpr std::int32_t name_length = 21;

} // namespace

void watch_name_field(Runtime& runtime, NameFieldWatch& watch)
{
    runtime.step_observer
        = [&watch, before = std::move(runtime.step_observer)](DrillRuntime& drill, std::int32_t line) {
              watch.last_line.store(line, std::memory_order_relaxed);
              if (before) {
                  before(drill, line);
              }
          };
}

int name_field_room(const Runtime& runtime, const NameFieldWatch& watch)
{
    if (watch.last_line.load(std::memory_order_relaxed) != name_key_line) {
        return 0;
    }
    const auto typed = static_cast<std::int32_t>(runtime.drill.typed_text.size());
    return typed < name_length ? name_length - typed : 0;
}
