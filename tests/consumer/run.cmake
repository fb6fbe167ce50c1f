# Installs corvane into a scratch prefix, then builds and runs the consumer project against it:
# found with CMake (installed and from the build tree) and with pkg-config.
#   KIND=this    the library of this build, whichever kind it is; the installed programs are
#                also run from the prefix with an empty environment, so they must find the
#                library by their RPATH.
#   KIND=static  first configures and builds a static corvane (the library alone) in WORK_DIR.
file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
set(flags "")
if(SANITIZE)
  set(flags "-fsanitize=${SANITIZE} -fno-omit-frame-pointer")
endif()

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): ${ARGN}")
  endif()
endfunction()

if(KIND STREQUAL "static")
  set(build ${WORK_DIR}/build)
  run(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${build} -G ${GENERATOR}
      -DCMAKE_BUILD_TYPE=${BUILD_TYPE} -DCMAKE_CXX_COMPILER=${CXX}
      -DBUILD_SHARED_LIBS=OFF -DCORVANE_BUILD_TESTS=OFF -DCORVANE_BUILD_TOOLS=OFF
      -DCORVANE_SANITIZE=${SANITIZE})
  run(${CMAKE_COMMAND} --build ${build})
else()
  set(build ${BUILD_DIR})
endif()
run(${CMAKE_COMMAND} --install ${build} --prefix ${prefix})

# One kind of library is installed, the static one when it was asked for.
file(GLOB_RECURSE shared_libs ${prefix}/*/libcorvane.so*)
file(GLOB_RECURSE static_libs ${prefix}/*/libcorvane.a)
if((shared_libs AND static_libs) OR (NOT shared_libs AND NOT static_libs) OR
   (KIND STREQUAL "static" AND NOT static_libs))
  message(FATAL_ERROR "installed: ${shared_libs} ${static_libs}")
endif()

foreach(kind installed buildtree)
  if(kind STREQUAL installed)
    set(where -DCMAKE_PREFIX_PATH=${prefix})
  else()
    set(where -Dcorvane_DIR=${build})
  endif()
  set(bin ${WORK_DIR}/${kind})
  run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/consumer -B ${bin} ${where}
      -DCMAKE_CXX_COMPILER=${CXX} "-DCMAKE_CXX_FLAGS=${flags}" "-DCMAKE_EXE_LINKER_FLAGS=${flags}")
  run(${CMAKE_COMMAND} --build ${bin})
  run(${bin}/consumer)
endforeach()

# The same program built with nothing but the flags of the pkg-config file.
find_program(PKG_CONFIG pkg-config REQUIRED)
file(GLOB_RECURSE pc_files ${prefix}/*/corvane.pc)
list(GET pc_files 0 pc_file)
get_filename_component(pc_dir ${pc_file} DIRECTORY)
# Read as installed: its prefix must be the one it was installed under.
set(pc_args --cflags --libs)
if(static_libs)
  list(APPEND pc_args --static)
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${pc_dir}
  ${PKG_CONFIG} ${pc_args} corvane OUTPUT_VARIABLE pc RESULT_VARIABLE rc
  OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT rc EQUAL 0 OR NOT pc MATCHES "-lcorvane")
  message(FATAL_ERROR "pkg-config corvane failed: ${pc}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${pc_dir}
  ${PKG_CONFIG} --variable=includedir corvane OUTPUT_VARIABLE pc_include
  OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(pc_include ${pc_include} REALPATH)
get_filename_component(want_include ${prefix}/include REALPATH)
if(NOT pc_include STREQUAL want_include)
  message(FATAL_ERROR "the pkg-config file names ${pc_include}, not ${want_include}")
endif()
separate_arguments(pc_flags UNIX_COMMAND "${pc}")
separate_arguments(sanitize_flags UNIX_COMMAND "${flags}")
get_filename_component(libdir ${pc_dir} DIRECTORY)
run(${CXX} -std=c++17 ${sanitize_flags} ${SOURCE_DIR}/tests/consumer/main.cpp ${pc_flags}
    -Wl,-rpath,${libdir} -o ${WORK_DIR}/consumer_pc)
run(${WORK_DIR}/consumer_pc)

# The installed programs run from the prefix with no environment at all.
if(KIND STREQUAL "this" AND TOOLS)
  execute_process(COMMAND env -i ${prefix}/bin/corvane --help
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR NOT out MATCHES "usage: corvane")
    message(FATAL_ERROR "installed corvane --help failed (${rc}): ${out}${err}")
  endif()
  # Its bash completion and manual page are installed with it.
  foreach(doc share/bash-completion/completions/corvane share/man/man1/corvane.1)
    if(NOT EXISTS ${prefix}/${doc})
      message(FATAL_ERROR "not installed: ${doc}")
    endif()
  endforeach()
  # Started on a free loopback port, it reports the port and stops by itself.
  execute_process(COMMAND env -i ${prefix}/bin/corvane-sim --http-port 0 --https-port -1
      --exit-after 0
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc TIMEOUT 60)
  if(NOT rc EQUAL 0 OR NOT out MATCHES "^http 127\\.0\\.0\\.1:[0-9]+\n")
    message(FATAL_ERROR "installed corvane-sim failed (${rc}): ${out}${err}")
  endif()
endif()
