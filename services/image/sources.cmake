list(APPEND CORVANE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/image_results.cpp
  ${CMAKE_CURRENT_LIST_DIR}/image_wire.cpp
  ${CMAKE_CURRENT_LIST_DIR}/picture_exchanges.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stored_data_exchanges.cpp)
