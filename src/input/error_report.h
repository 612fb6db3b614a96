#pragma once
// Where a pending error goes at the end of a step: to the drill's error
// handler, or to the error report with "Continue?".

#include <cstdint>
#include <string>
#include <string_view>

struct InputRuntime;

// With the drill's handler bound, not yet running and the error not one of
// 300..315: hands the error over (error_number, pending_error cleared), sets
// in_error_handler and error_entry, and calls runtime.drill_main. The drill's
// main routine only has to clear error_entry, run its handler and return
// after resume_after_error. Otherwise shows the report; its No parks the thread.
void error_report(InputRuntime& runtime);
[[nodiscard]] const char* error_message(std::int32_t number);
// The drill's resume at the end of its error handler; outside the handler it
// raises 20. The drill's main routine returns after it.
void resume_after_error(InputRuntime& runtime);
// The program name as the report shows it: the program file's name after its
// last / or \, blanks and all (argv[0] is a path, not a command line).
[[nodiscard]] std::string program_file_name(std::string_view program_file);
