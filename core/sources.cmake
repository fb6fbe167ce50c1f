list(APPEND CORVANE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/log.cpp
  ${CMAKE_CURRENT_LIST_DIR}/server.cpp
  ${CMAKE_CURRENT_LIST_DIR}/request.cpp
  ${CMAKE_CURRENT_LIST_DIR}/xml.cpp
  ${CMAKE_CURRENT_LIST_DIR}/result.cpp
  ${CMAKE_CURRENT_LIST_DIR}/worker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/waiter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/client_context.cpp
  ${CMAKE_CURRENT_LIST_DIR}/soap_const.cpp
  ${CMAKE_CURRENT_LIST_DIR}/param_checker.cpp)
