# Installs corvane into a scratch prefix, then builds and runs the consumer project twice:
# against the installed package and against the build tree.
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

run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

foreach(kind installed buildtree)
  if(kind STREQUAL installed)
    set(where -DCMAKE_PREFIX_PATH=${prefix})
  else()
    set(where -Dcorvane_DIR=${BUILD_DIR})
  endif()
  set(bin ${WORK_DIR}/${kind})
  run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/consumer -B ${bin} ${where}
      -DCMAKE_CXX_COMPILER=${CXX} "-DCMAKE_CXX_FLAGS=${flags}" "-DCMAKE_EXE_LINKER_FLAGS=${flags}")
  run(${CMAKE_COMMAND} --build ${bin})
  run(${bin}/consumer)
endforeach()

# The pkg-config file names the library and its include folder.
find_program(PKG_CONFIG pkg-config)
if(PKG_CONFIG)
  file(GLOB_RECURSE pc_files ${prefix}/*/corvane.pc)
  list(GET pc_files 0 pc_file)
  get_filename_component(pc_dir ${pc_file} DIRECTORY)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${pc_dir}
    ${PKG_CONFIG} --define-variable=prefix=${prefix} --cflags --libs corvane
    OUTPUT_VARIABLE pc RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR NOT pc MATCHES "-lcorvane")
    message(FATAL_ERROR "pkg-config corvane failed: ${pc}")
  endif()
endif()

# The installed programs run from the prefix with no environment at all.
if(TOOLS)
  execute_process(COMMAND env -i ${prefix}/bin/corvane --help
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR NOT out MATCHES "usage: corvane")
    message(FATAL_ERROR "installed corvane --help failed (${rc}): ${out}${err}")
  endif()
  # Started on a free loopback port, it reports the port and stops by itself.
  execute_process(COMMAND env -i ${prefix}/bin/corvane-sim --http-port 0 --https-port -1
      --exit-after 0
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc TIMEOUT 60)
  if(NOT rc EQUAL 0 OR NOT out MATCHES "^http 127\\.0\\.0\\.1:[0-9]+\n")
    message(FATAL_ERROR "installed corvane-sim failed (${rc}): ${out}${err}")
  endif()
endif()
