list(APPEND CORVANE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/answer_reader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/base64.cpp
  ${CMAKE_CURRENT_LIST_DIR}/body_stream.cpp
  ${CMAKE_CURRENT_LIST_DIR}/call_frame.cpp
  ${CMAKE_CURRENT_LIST_DIR}/soap_engine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/soap_session.cpp
  ${CMAKE_CURRENT_LIST_DIR}/socket_io.cpp
  ${CMAKE_CURRENT_LIST_DIR}/engine_factory.cpp)
