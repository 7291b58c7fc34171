# Fails when the program BINARY still needs one of the libraries SONAMES ("|"-separated) at
# start-up: a function of one of them that the program calls has no on-demand definition yet.
# cmake -DREADELF=... -DBINARY=... -DSONAMES=a|b -P CheckNotNeeded.cmake
execute_process(COMMAND ${READELF} -d ${BINARY} OUTPUT_VARIABLE dynamic RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cannot read the dynamic section of ${BINARY}")
endif()
string(REPLACE "|" ";" sonames "${SONAMES}")
foreach(soname ${sonames})
  string(FIND "${dynamic}" "[${soname}]" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "${BINARY} loads ${soname} at start-up: give the functions it calls an "
                        "on-demand definition in apps/cli/ondemand/")
  endif()
endforeach()
