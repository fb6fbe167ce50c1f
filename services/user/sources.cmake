list(APPEND CORVANE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/authentication_results.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bulk_results.cpp
  ${CMAKE_CURRENT_LIST_DIR}/login_cipher.cpp
  ${CMAKE_CURRENT_LIST_DIR}/user_list_results.cpp)
