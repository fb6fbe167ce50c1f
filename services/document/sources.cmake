list(APPEND CORVANE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/doc_enum_exchanges.cpp
  ${CMAKE_CURRENT_LIST_DIR}/doc_info_result.cpp
  ${CMAKE_CURRENT_LIST_DIR}/doc_list_result.cpp
  ${CMAKE_CURRENT_LIST_DIR}/doc_move_exchange.cpp
  ${CMAKE_CURRENT_LIST_DIR}/doc_remove_result.cpp
  ${CMAKE_CURRENT_LIST_DIR}/document_wire.cpp)
