# The SOAP serialisers, client proxies and services are generated from device.h at build time
# into the build tree. Three object sets come out of it:
#   corvane_wire_serial  the serialisers and the runtime's namespace table (client and server)
#   corvane_wire_client  the client proxies, linked into the library
#   corvane_wire_server  the services, linked into the simulator
find_program(SOAPCPP2 soapcpp2 REQUIRED)
pkg_check_modules(GSOAP REQUIRED IMPORTED_TARGET gsoapssl++)
find_package(ZLIB REQUIRED)

set(WIRE_DIR ${CMAKE_CURRENT_LIST_DIR})
set(WIRE_GEN_DIR ${CMAKE_BINARY_DIR}/wire/gen)
set(WIRE_SCHEMAS ${WIRE_DIR}/device.h ${WIRE_DIR}/wsse_lite.h ${WIRE_DIR}/box_information.h
    ${WIRE_DIR}/box_documents.h)
set(WIRE_SERVICES BoxInformation)

set(WIRE_CLIENT_SOURCES)
set(WIRE_SERVER_SOURCES)
set(WIRE_WSDL)
foreach(svc ${WIRE_SERVICES})
  list(APPEND WIRE_CLIENT_SOURCES ${WIRE_GEN_DIR}/soap${svc}Proxy.cpp)
  list(APPEND WIRE_SERVER_SOURCES ${WIRE_GEN_DIR}/soap${svc}Service.cpp)
  list(APPEND WIRE_WSDL ${WIRE_GEN_DIR}/${svc}.wsdl)
endforeach()

add_custom_command(
  OUTPUT ${WIRE_GEN_DIR}/soapC.cpp ${WIRE_GEN_DIR}/soapH.h ${WIRE_GEN_DIR}/soapStub.h
         ${WIRE_CLIENT_SOURCES} ${WIRE_SERVER_SOURCES} ${WIRE_WSDL}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${WIRE_GEN_DIR}
  COMMAND ${SOAPCPP2} -2 -j -x -d ${WIRE_GEN_DIR} -I${WIRE_DIR}:/usr/share/gsoap/import
          ${WIRE_DIR}/device.h > ${WIRE_GEN_DIR}/soapcpp2.log 2>&1
  DEPENDS ${WIRE_SCHEMAS}
  COMMENT "Generating the SOAP serialisers from the device schema"
  VERBATIM)
add_custom_target(corvane_wire_gen DEPENDS ${WIRE_GEN_DIR}/soapC.cpp)

set(WIRE_DEFINITIONS WITH_IPV6 WITH_OPENSSL WITH_GZIP WITH_DOM)

function(corvane_wire_objects name)
  add_library(${name} OBJECT ${ARGN})
  add_dependencies(${name} corvane_wire_gen)
  target_include_directories(${name} PUBLIC ${WIRE_GEN_DIR})
  target_compile_definitions(${name} PUBLIC ${WIRE_DEFINITIONS})
  # Generated code is not ours to keep warning-free.
  target_compile_options(${name} PRIVATE -w)
  # The shared SOAP runtime calls back into the serialisers by name, so they stay visible.
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON
    CXX_VISIBILITY_PRESET default VISIBILITY_INLINES_HIDDEN OFF)
endfunction()

corvane_wire_objects(corvane_wire_serial ${WIRE_GEN_DIR}/soapC.cpp ${WIRE_DIR}/namespaces.cpp)
corvane_wire_objects(corvane_wire_client ${WIRE_CLIENT_SOURCES})
corvane_wire_objects(corvane_wire_server ${WIRE_SERVER_SOURCES})

set(CORVANE_SOAP_RUNTIME PkgConfig::GSOAP OpenSSL::SSL OpenSSL::Crypto ZLIB::ZLIB)
list(APPEND CORVANE_EXTRA_OBJECTS
  $<TARGET_OBJECTS:corvane_wire_serial> $<TARGET_OBJECTS:corvane_wire_client>)
list(APPEND CORVANE_PRIVATE_LIBS ${CORVANE_SOAP_RUNTIME})
set(CORVANE_WIRE_INCLUDE_DIR ${WIRE_GEN_DIR})

# Everything needed by programs that talk SOAP without the library's hidden copy (the simulator).
add_library(corvane_wire_runtime STATIC $<TARGET_OBJECTS:corvane_wire_serial>)
target_include_directories(corvane_wire_runtime PUBLIC ${WIRE_GEN_DIR})
target_compile_definitions(corvane_wire_runtime PUBLIC ${WIRE_DEFINITIONS})
target_link_libraries(corvane_wire_runtime PUBLIC ${CORVANE_SOAP_RUNTIME} Threads::Threads)

install(FILES ${WIRE_WSDL} ${WIRE_GEN_DIR}/qvboxinfo.xsd ${WIRE_GEN_DIR}/wsse.xsd
        DESTINATION ${CMAKE_INSTALL_DATADIR}/corvane/wsdl)
