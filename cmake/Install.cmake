include(CMakePackageConfigHelpers)

install(TARGETS corvane EXPORT corvaneTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY include/corvane DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} FILES_MATCHING PATTERN "*.h")

set(CORVANE_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/corvane)
install(EXPORT corvaneTargets NAMESPACE corvane:: DESTINATION ${CORVANE_CMAKE_DIR})
export(EXPORT corvaneTargets NAMESPACE corvane:: FILE ${CMAKE_CURRENT_BINARY_DIR}/corvaneTargets.cmake)

# A static corvane carries its private dependencies into the consumer's link: the config finds
# them again (gSOAP through pkg-config, under the same target name as in this build).
if(BUILD_SHARED_LIBS)
  set(CORVANE_CONFIG_STATIC FALSE)
else()
  set(CORVANE_CONFIG_STATIC TRUE)
endif()
configure_package_config_file(cmake/corvaneConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/corvaneConfig.cmake INSTALL_DESTINATION ${CORVANE_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/corvaneConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/corvaneConfig.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/corvaneConfigVersion.cmake DESTINATION ${CORVANE_CMAKE_DIR})

# The shared corvane holds its SOAP runtime and links the rest itself; a static one leaves all
# of it to the consumer's link. libcurl is named by its flag: the static closure of its module
# names libraries that Debian does not install with it (rtmp, ssh2, psl, ldap, ...).
if(BUILD_SHARED_LIBS)
  set(CORVANE_PC_CFLAGS "-DCORVANE_SHARED")
  set(CORVANE_PC_REQUIRES_PRIVATE "")
  set(CORVANE_PC_LIBS_PRIVATE "-lpugixml -lcurl -lssl -lcrypto -lz")
else()
  set(CORVANE_PC_CFLAGS "")
  set(CORVANE_PC_REQUIRES_PRIVATE "gsoapssl++ openssl zlib pugixml")
  set(CORVANE_PC_LIBS_PRIVATE "-lcurl")
endif()
# The prefix is found from where the file lies (pkg-config's ${pcfiledir}), so that the file
# is right for whatever prefix `cmake --install --prefix P` puts it under, not only for the
# prefix the build was configured with.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(CORVANE_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  file(RELATIVE_PATH CORVANE_PC_UP "/p/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/p")
  string(REGEX REPLACE "/$" "" CORVANE_PC_UP "${CORVANE_PC_UP}")
  set(CORVANE_PC_PREFIX "\${pcfiledir}/${CORVANE_PC_UP}")
endif()
configure_file(cmake/corvane.pc.in ${CMAKE_CURRENT_BINARY_DIR}/corvane.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/corvane.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
