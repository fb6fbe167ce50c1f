list(APPEND CORVANE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/curl_global.cpp
  ${CMAKE_CURRENT_LIST_DIR}/proxy.cpp
  ${CMAKE_CURRENT_LIST_DIR}/system_proxy.cpp
  ${CMAKE_CURRENT_LIST_DIR}/http_client.cpp)
