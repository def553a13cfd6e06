# Installs the library with its header, CMake package and pkg-config file,
# and the console. Every installed path is relative to the prefix, so the
# tree can be installed under any --prefix and moved afterwards.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(config_dir ${CMAKE_INSTALL_LIBDIR}/cmake/delaygate)
set(pc_dir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

if(TARGET delaygate-console AND BUILD_SHARED_LIBS AND NOT WIN32)
  # The installed console finds the installed library beside it.
  file(RELATIVE_PATH bin_to_lib /${CMAKE_INSTALL_BINDIR} /${CMAKE_INSTALL_LIBDIR})
  set_target_properties(delaygate-console PROPERTIES INSTALL_RPATH "$ORIGIN/${bin_to_lib}")
endif()

install(TARGETS delaygate EXPORT delaygateTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES timer/include/delaygate/delay_slots.h timer/include/delaygate/delaygate.hpp
              ${DELAYGATE_GENERATED_INCLUDE_DIR}/delaygate/config.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/delaygate)
if(TARGET delaygate-console)
  install(TARGETS delaygate-console RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/delaygate)

install(EXPORT delaygateTargets NAMESPACE delaygate:: DESTINATION ${config_dir})
configure_package_config_file(cmake/delaygateConfig.cmake.in
    ${CMAKE_CURRENT_BINARY_DIR}/delaygateConfig.cmake INSTALL_DESTINATION ${config_dir})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/delaygateConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/delaygateConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/delaygateConfigVersion.cmake
        DESTINATION ${config_dir})

file(RELATIVE_PATH DELAYGATE_PC_TO_PREFIX /${pc_dir} /)
string(REGEX REPLACE "/$" "" DELAYGATE_PC_TO_PREFIX "${DELAYGATE_PC_TO_PREFIX}")
set(DELAYGATE_PC_CFLAGS "")
if(BUILD_SHARED_LIBS)
  set(DELAYGATE_PC_CFLAGS " -DDELAYGATE_SHARED")
endif()
# The description names what this build is: its slot count and time base.
set(DELAYGATE_PC_DESCRIPTION "Non-blocking polled delay timer in hundredths of a second: \
${DELAYGATE_SLOT_COUNT} numbered slots and timers of the caller's own, \
${DELAYGATE_TIME_BASE_CONFIG_NAME} time base")
configure_file(cmake/delaygate.pc.in ${CMAKE_CURRENT_BINARY_DIR}/delaygate.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/delaygate.pc DESTINATION ${pc_dir})
