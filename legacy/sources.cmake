list(APPEND CORVANE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/xml_parse_util.cpp
  ${CMAKE_CURRENT_LIST_DIR}/legacy_root.cpp)
