/*
 * Pairs the line number of the drill's latest step with the length of the text typed so far to
 * tell how many more letters the name can take.
 */
#include "display/name_field.h"

#include "drill/drill.h"
#include "runtime.h"

#include <functional>
#include <utility>

void watch_name_field(Runtime& runtime, NameFieldWatch& watch)
{
    runtime.step_observer
        = [&watch, before = std::move(runtime.step_observer)](DrillRuntime& drill, std::int32_t line) {
              // The watch is held by reference, so it must outlive the observer.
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
    const std::size_t typed = runtime.drill.typed_text.size();
    return typed < name_field_letters ? static_cast<int>(name_field_letters - typed) : 0;
}
