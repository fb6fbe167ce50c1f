list(APPEND CORVANE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/box_info_result.cpp
  ${CMAKE_CURRENT_LIST_DIR}/box_list_result.cpp
  ${CMAKE_CURRENT_LIST_DIR}/box_no_result.cpp
  ${CMAKE_CURRENT_LIST_DIR}/box_remove_result.cpp
  ${CMAKE_CURRENT_LIST_DIR}/box_wire.cpp
  ${CMAKE_CURRENT_LIST_DIR}/enum_result.cpp
  ${CMAKE_CURRENT_LIST_DIR}/maxsize_result.cpp)
