#pragma once
// Where a pending error goes at the end of a step: to the drill's error
// handler, or to the error report with "Continue?".

#include <cstdint>
#include <string>

struct Runtime;

void error_report(Runtime& runtime);
[[nodiscard]] const char* error_message(std::int32_t number);
// The drill's resume at the end of its error handler.
void resume_after_error(Runtime& runtime);
// The program name as the report shows it: the first word of the command line, after its last / or \.
[[nodiscard]] std::string program_name_of(const std::string& command_line);
