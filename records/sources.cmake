list(APPEND CORVANE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/text_format.cpp
  ${CMAKE_CURRENT_LIST_DIR}/box_records.cpp
  ${CMAKE_CURRENT_LIST_DIR}/doc_records.cpp
  ${CMAKE_CURRENT_LIST_DIR}/record_checks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wire_texts.cpp)
