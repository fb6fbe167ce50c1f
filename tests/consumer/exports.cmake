# The shared corvane exports the names of namespace corvane and the C++ runtime's artefacts of
# its types (typeinfo, vtables, thunks, guard variables), and nothing else: a name of the
# generated SOAP code or of the SOAP runtime would meet the same name in a host that links gSOAP
# code of its own. Nor may it leave a SOAP runtime name undefined, for the host's definition
# would then serve the library.
# Arguments: LIBRARY (the built library), NM, CXXFILT.
if(NOT LIBRARY MATCHES "\\.so(\\.[0-9]+)*$")
  message("corvane is a static library here: no dynamic symbol table to check (skipped)")
  return()
endif()

function(symbols kind out)
  execute_process(COMMAND ${NM} -D ${kind} ${LIBRARY} COMMAND ${CXXFILT}
    OUTPUT_VARIABLE text RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "nm ${kind} ${LIBRARY} failed (${rc})")
  endif()
  string(REPLACE ";" "\\;" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(names)
  foreach(line IN LISTS lines)
    # "address type name" or, for undefined symbols, "U name".
    if(line MATCHES "^ *([0-9a-f]+ )?[A-Za-z] (.+)$")
      list(APPEND names "${CMAKE_MATCH_2}")
    endif()
  endforeach()
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

symbols(--defined-only defined)
set(foreign)
set(own 0)
foreach(name IN LISTS defined)
  if(name MATCHES "^corvane::" OR
     name MATCHES "^(typeinfo|typeinfo name|vtable|VTT|construction vtable|guard variable) for corvane::" OR
     name MATCHES "^(virtual|non-virtual) thunk to corvane::")
    math(EXPR own "${own} + 1")
  elseif(NOT name MATCHES "^(_init|_fini|_edata|_end|__bss_start)$")
    list(APPEND foreign "${name}")
  endif()
endforeach()
# The client class itself must be there: an empty or unreadable table proves nothing.
if(NOT "${defined}" MATCHES "corvane::MfpSoapClient::MfpSoapClient\\(")
  message(FATAL_ERROR "${LIBRARY} does not export corvane::MfpSoapClient's constructor")
endif()
list(LENGTH foreign count)
if(count GREATER 0)
  list(SUBLIST foreign 0 20 shown)
  string(REPLACE ";" "\n  " shown "${shown}")
  message(FATAL_ERROR "${LIBRARY} exports ${count} names outside namespace corvane, such as:\n  ${shown}")
endif()

symbols(--undefined-only undefined)
set(runtime)
foreach(name IN LISTS undefined)
  if(name MATCHES "^(soap_|namespaces$)")
    list(APPEND runtime "${name}")
  endif()
endforeach()
if(runtime)
  string(REPLACE ";" "\n  " runtime "${runtime}")
  message(FATAL_ERROR "${LIBRARY} leaves SOAP runtime names to the host:\n  ${runtime}")
endif()
message("${LIBRARY}: ${own} exported names, all of namespace corvane")
