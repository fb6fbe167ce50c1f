list(APPEND CORVANE_SOURCES ${CMAKE_CURRENT_LIST_DIR}/client.cpp
  ${CMAKE_CURRENT_LIST_DIR}/client_documents.cpp
  ${CMAKE_CURRENT_LIST_DIR}/client_images.cpp
  ${CMAKE_CURRENT_LIST_DIR}/client_listings.cpp)
