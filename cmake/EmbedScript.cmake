# Places the program's script into the page's HTML template, making one
# self-contained file. Called with -DSCRIPT, -DTEMPLATE and -DOUTPUT.
file(READ "${SCRIPT}" script)
# A "</script" inside the script would end its element early.
string(REPLACE "</script" "<\\/script" script "${script}")
file(READ "${TEMPLATE}" page)
string(FIND "${page}" "@CALIBRO_SCRIPT@" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${TEMPLATE} has no @CALIBRO_SCRIPT@ to replace")
endif()
string(REPLACE "@CALIBRO_SCRIPT@" "${script}" page "${page}")
file(WRITE "${OUTPUT}" "${page}")
