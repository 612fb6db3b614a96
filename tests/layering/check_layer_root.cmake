# Compiles staged files with one layer's include directories, as the layer's
# own files are compiled: each header of the layer itself (OWN) must compile,
# and each header of a layer above it (FORBIDDEN) must not be found. Run by
# ctest with -DCOMPILER= -DINCLUDES= (|-separated) -DSTAGE= -DOWN= -DFORBIDDEN=
# (|-separated) and, for one file of the layer, -DSOURCE=, which must compile
# as it is and fail once it includes runtime.h.
string(REPLACE "|" ";" include_list "${INCLUDES}")
string(REPLACE "|" ";" forbidden_list "${FORBIDDEN}")
set(arguments -std=c++20 -fsyntax-only)
foreach(folder ${include_list})
  list(APPEND arguments -I${folder})
endforeach()
file(MAKE_DIRECTORY ${STAGE})

# Returns in `outcome` 0 when `text` compiles, and the compiler's output in `output`.
function(compile_staged name text)
  file(WRITE ${STAGE}/${name}.cpp "${text}")
  execute_process(COMMAND ${COMPILER} ${arguments} ${STAGE}/${name}.cpp
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  set(outcome ${result} PARENT_SCOPE)
  set(output "${out}" PARENT_SCOPE)
endfunction()

compile_staged(own "#include \"${OWN}\"\n")
if(NOT outcome EQUAL 0)
  message(FATAL_ERROR "the layer's own ${OWN} does not compile with its include root:\n${output}")
endif()
file(READ ${SOURCE} source_text)
compile_staged(source "${source_text}")
if(NOT outcome EQUAL 0)
  message(FATAL_ERROR "${SOURCE} does not compile with its include root:\n${output}")
endif()

set(reached "")
foreach(header runtime.h ${forbidden_list})
  string(MAKE_C_IDENTIFIER "${header}" name)
  if(header STREQUAL "runtime.h")
    # A real file of the layer that reaches for the whole record.
    compile_staged(${name} "#include \"runtime.h\"\n${source_text}")
  else()
    compile_staged(${name} "#include \"${header}\"\n")
  endif()
  if(outcome EQUAL 0)
    list(APPEND reached ${header})
  elseif(NOT output MATCHES "${header}")
    message(FATAL_ERROR "including ${header} failed, but not for want of the header:\n${output}")
  endif()
endforeach()
if(reached)
  message(FATAL_ERROR "the layer reaches headers above it: ${reached}")
endif()
message(STATUS "${OWN} and ${SOURCE} compile; runtime.h ${forbidden_list} are out of reach")
