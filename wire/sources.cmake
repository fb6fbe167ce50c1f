# The SOAP serialisers, client proxies and services are generated from device.h at build time
# into the build tree, in namespace corvane_soap (soapcpp2 -q), so that a host that links
# generated SOAP code of its own meets none of our names. The SOAP header and fault stay global
# in a module of their own (env.h, soapcpp2 -penv): the runtime calls their serialisers, the
# DOM hooks and the table `namespaces` by name. Object sets:
#   corvane_wire_serial       the serialisers (client and server)
#   corvane_wire_client       the client proxies, linked into the library
#   corvane_wire_server       the services, linked into the simulator
#   corvane_wire_env          the env module and the runtime's namespace table, visible, for
#                             programs and archives whose runtime is the shared gSOAP library
#   corvane_wire_env_private  the same, hidden, for the shared corvane and its private runtime
# All but corvane_wire_env are compiled with hidden symbols.
find_program(SOAPCPP2 soapcpp2 REQUIRED)
# A prefix of our own: the installed package recreates this target for a static corvane, and
# must not collide with a host's own search for gSOAP.
pkg_check_modules(CORVANE_GSOAP REQUIRED IMPORTED_TARGET gsoapssl++)
find_package(ZLIB REQUIRED)

set(WIRE_DIR ${CMAKE_CURRENT_LIST_DIR})
set(WIRE_GEN_DIR ${CMAKE_BINARY_DIR}/wire/gen)
set(WIRE_SCHEMAS ${WIRE_DIR}/device.h ${WIRE_DIR}/box_information.h
    ${WIRE_DIR}/box_documents.h ${WIRE_DIR}/document_changes.h ${WIRE_DIR}/authentication.h
    ${WIRE_DIR}/user_list.h ${WIRE_DIR}/address_book.h ${WIRE_DIR}/box_images.h
    ${WIRE_DIR}/stored_data.h)
set(WIRE_SERVICES BoxInformation StoredDataOperation Authentication UserList AddressBook)
set(WIRE_NAMESPACE corvane_soap)

set(WIRE_CLIENT_SOURCES)
set(WIRE_SERVER_SOURCES)
set(WIRE_WSDL)
foreach(svc ${WIRE_SERVICES})
  list(APPEND WIRE_CLIENT_SOURCES ${WIRE_GEN_DIR}/${WIRE_NAMESPACE}${svc}Proxy.cpp)
  list(APPEND WIRE_SERVER_SOURCES ${WIRE_GEN_DIR}/${WIRE_NAMESPACE}${svc}Service.cpp)
  list(APPEND WIRE_WSDL ${WIRE_GEN_DIR}/${svc}.wsdl)
endforeach()

add_custom_command(
  OUTPUT ${WIRE_GEN_DIR}/${WIRE_NAMESPACE}C.cpp ${WIRE_GEN_DIR}/${WIRE_NAMESPACE}H.h
         ${WIRE_GEN_DIR}/${WIRE_NAMESPACE}Stub.h
         ${WIRE_CLIENT_SOURCES} ${WIRE_SERVER_SOURCES} ${WIRE_WSDL} ${WIRE_GEN_DIR}/qvboxinfo.xsd
         ${WIRE_GEN_DIR}/qvauth.xsd ${WIRE_GEN_DIR}/qvuserlist.xsd ${WIRE_GEN_DIR}/qvaddrbook.xsd
         ${WIRE_GEN_DIR}/qvsavedata.xsd
  COMMAND ${CMAKE_COMMAND} -E make_directory ${WIRE_GEN_DIR}
  COMMAND ${SOAPCPP2} -2 -j -x -q${WIRE_NAMESPACE} -d ${WIRE_GEN_DIR}
          -I${WIRE_DIR}:/usr/share/gsoap/import ${WIRE_DIR}/device.h
          > ${WIRE_GEN_DIR}/soapcpp2.log 2>&1
  DEPENDS ${WIRE_SCHEMAS}
  COMMENT "Generating the SOAP serialisers from the device schema"
  VERBATIM)
add_custom_command(
  OUTPUT ${WIRE_GEN_DIR}/envC.cpp ${WIRE_GEN_DIR}/envH.h ${WIRE_GEN_DIR}/envStub.h
         ${WIRE_GEN_DIR}/wsse.xsd
  COMMAND ${CMAKE_COMMAND} -E make_directory ${WIRE_GEN_DIR}
  COMMAND ${SOAPCPP2} -2 -CSL -x -penv -d ${WIRE_GEN_DIR}
          -I${WIRE_DIR}:/usr/share/gsoap/import ${WIRE_DIR}/env.h
          > ${WIRE_GEN_DIR}/soapcpp2-env.log 2>&1
  DEPENDS ${WIRE_DIR}/env.h ${WIRE_DIR}/wsse_lite.h
  COMMENT "Generating the SOAP header and fault module"
  VERBATIM)
add_custom_target(corvane_wire_gen
  DEPENDS ${WIRE_GEN_DIR}/${WIRE_NAMESPACE}C.cpp ${WIRE_GEN_DIR}/envC.cpp)

set(WIRE_DEFINITIONS WITH_IPV6 WITH_OPENSSL WITH_GZIP WITH_DOM)

function(corvane_wire_objects name visibility)
  add_library(${name} OBJECT ${ARGN})
  add_dependencies(${name} corvane_wire_gen)
  target_include_directories(${name} PUBLIC ${WIRE_GEN_DIR})
  target_compile_definitions(${name} PUBLIC ${WIRE_DEFINITIONS})
  target_compile_options(${name} PRIVATE ${CORVANE_WARNINGS})
  if(visibility STREQUAL "hidden")
    set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON
      CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  else()
    set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON
      CXX_VISIBILITY_PRESET default VISIBILITY_INLINES_HIDDEN OFF)
  endif()
endfunction()

# Generated code is not ours to keep warning-free; namespaces.cpp and private_runtime.cpp are.
set_source_files_properties(${WIRE_GEN_DIR}/${WIRE_NAMESPACE}C.cpp ${WIRE_GEN_DIR}/envC.cpp
  ${WIRE_CLIENT_SOURCES} ${WIRE_SERVER_SOURCES} PROPERTIES COMPILE_OPTIONS -w)
set(WIRE_ENV_SOURCES ${WIRE_GEN_DIR}/envC.cpp ${WIRE_DIR}/namespaces.cpp)
corvane_wire_objects(corvane_wire_serial hidden ${WIRE_GEN_DIR}/${WIRE_NAMESPACE}C.cpp)
corvane_wire_objects(corvane_wire_client hidden ${WIRE_CLIENT_SOURCES})
corvane_wire_objects(corvane_wire_server hidden ${WIRE_SERVER_SOURCES})
corvane_wire_objects(corvane_wire_env default ${WIRE_ENV_SOURCES})
corvane_wire_objects(corvane_wire_env_private hidden ${WIRE_ENV_SOURCES})

# The runtime as a shared library (PkgConfig::CORVANE_GSOAP), for programs, the test copy of the
# library and a static corvane, whose host links gSOAP itself.
set(CORVANE_SOAP_RUNTIME PkgConfig::CORVANE_GSOAP OpenSSL::SSL OpenSSL::Crypto ZLIB::ZLIB)

# The shared corvane gets a private copy of the runtime: the shared gSOAP library would call
# back into whichever global serialisers the process defines first, the host's or ours. The
# archive is position independent for executables only (see private_runtime.cpp); --exclude-libs
# keeps all of it out of the dynamic symbol table, and the env module is the hidden one.
if(BUILD_SHARED_LIBS)
  find_library(CORVANE_GSOAP_ARCHIVE NAMES libgsoapssl++.a
    HINTS ${CORVANE_GSOAP_LIBDIR} ${CORVANE_GSOAP_LIBRARY_DIRS} REQUIRED)
  get_filename_component(CORVANE_GSOAP_ARCHIVE_NAME ${CORVANE_GSOAP_ARCHIVE} NAME)
  target_sources(corvane_wire_env_private PRIVATE ${WIRE_DIR}/private_runtime.cpp)
  set(CORVANE_RUNTIME_OBJECTS $<TARGET_OBJECTS:corvane_wire_env_private>)
  set(CORVANE_RUNTIME_LIBS ${CORVANE_GSOAP_ARCHIVE} OpenSSL::SSL OpenSSL::Crypto ZLIB::ZLIB m
    -Wl,--exclude-libs,${CORVANE_GSOAP_ARCHIVE_NAME})
else()
  set(CORVANE_RUNTIME_OBJECTS $<TARGET_OBJECTS:corvane_wire_env>)
  set(CORVANE_RUNTIME_LIBS ${CORVANE_SOAP_RUNTIME})
endif()

list(APPEND CORVANE_EXTRA_OBJECTS
  $<TARGET_OBJECTS:corvane_wire_serial> $<TARGET_OBJECTS:corvane_wire_client>)
set(CORVANE_WIRE_INCLUDE_DIR ${WIRE_GEN_DIR})

# Everything needed by programs that talk SOAP without the library's hidden copy (the simulator,
# the command-line host's embedded simulator, the benchmark). The objects go into each program
# directly: only the shared runtime refers to the env module and the namespace table, and the
# linker would not take them from an archive for it.
add_library(corvane_wire_runtime INTERFACE)
target_sources(corvane_wire_runtime INTERFACE
  $<TARGET_OBJECTS:corvane_wire_serial> $<TARGET_OBJECTS:corvane_wire_env>)
target_include_directories(corvane_wire_runtime INTERFACE ${WIRE_GEN_DIR})
target_compile_definitions(corvane_wire_runtime INTERFACE ${WIRE_DEFINITIONS})
target_link_libraries(corvane_wire_runtime INTERFACE ${CORVANE_SOAP_RUNTIME} Threads::Threads)

install(FILES ${WIRE_WSDL} ${WIRE_GEN_DIR}/qvboxinfo.xsd ${WIRE_GEN_DIR}/qvauth.xsd
        ${WIRE_GEN_DIR}/qvuserlist.xsd ${WIRE_GEN_DIR}/qvaddrbook.xsd ${WIRE_GEN_DIR}/qvsavedata.xsd
        ${WIRE_GEN_DIR}/wsse.xsd
        DESTINATION ${CMAKE_INSTALL_DATADIR}/corvane/wsdl)
