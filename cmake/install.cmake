# Installs the library with its header, CMake package and pkg-config file,
# and the console. Every installed path is relative to the prefix, so the
# tree can be installed under any --prefix and moved afterwards. Each file
# belongs to a component, as the Debian packages split them: library (the
# shared library), development (headers, static library, the .so link,
# CMake package, pkg-config) and console.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(config_dir ${CMAKE_INSTALL_LIBDIR}/cmake/delaygate)
set(pc_dir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

if(TARGET delaygate-console AND BUILD_SHARED_LIBS AND NOT WIN32 AND NOT DELAYGATE_DEBIAN_PACKAGES)
  # The installed console finds the installed library beside it.
  file(RELATIVE_PATH bin_to_lib /${CMAKE_INSTALL_BINDIR} /${CMAKE_INSTALL_LIBDIR})
  set_target_properties(delaygate-console PROPERTIES INSTALL_RPATH "$ORIGIN/${bin_to_lib}")
endif()

# A shared library is not executable (Debian policy).
install(TARGETS delaygate EXPORT delaygateTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT library
                NAMELINK_COMPONENT development
                PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT library
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
if(TARGET delaygate_static)
  # Exported too, as delaygate::delaygate_static: a program that links the
  # library statically and everything else as it is finds it by name.
  install(TARGETS delaygate_static EXPORT delaygateTargets
          ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
          INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
endif()
install(FILES include/delaygate/delaygate.h include/delaygate/delay_slots.h
              include/delaygate/delaygate.hpp
              ${DELAYGATE_GENERATED_INCLUDE_DIR}/delaygate/config.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/delaygate COMPONENT development)
if(TARGET delaygate-console)
  install(TARGETS delaygate-console RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT console)
endif()

# Debian packages carry the license as each package's copyright file.
if(NOT DELAYGATE_DEBIAN_PACKAGES)
  install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/delaygate COMPONENT development)
endif()

# Man pages, compressed as Debian wants them (no name or time stamp in the
# gzip header, so they build the same each time): a section 3 page for
# every exported function (development) and the console's page (console).
# Only for delaygate's own build: a project that embeds it gets the library
# alone.
if(delaygate_top_level OR DELAYGATE_DEBIAN_PACKAGES)
  find_program(GZIP_PROGRAM gzip)
endif()
if(GZIP_PROGRAM AND (delaygate_top_level OR DELAYGATE_DEBIAN_PACKAGES))
  set(man_out ${CMAKE_CURRENT_BINARY_DIR}/man)
  file(GLOB man3_pages ${PROJECT_SOURCE_DIR}/packaging/man3/*.3)
  add_custom_command(OUTPUT ${man_out}/man3.stamp
      COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}/packaging/man3
              -DOUTPUT_DIR=${man_out}/man3 -DGZIP=${GZIP_PROGRAM}
              -P ${PROJECT_SOURCE_DIR}/cmake/man3.cmake
      COMMAND ${CMAKE_COMMAND} -E touch ${man_out}/man3.stamp
      DEPENDS ${man3_pages} ${PROJECT_SOURCE_DIR}/cmake/man3.cmake VERBATIM)
  set(man_files ${man_out}/man3.stamp)
  if(TARGET delaygate-console)
    set(console_page ${PROJECT_SOURCE_DIR}/packaging/debian/delaygate.1)
    # Its own folder first: the section 3 rule, which makes it too, may not
    # have run yet in a parallel build.
    add_custom_command(OUTPUT ${man_out}/delaygate.1.gz
        COMMAND ${CMAKE_COMMAND} -E make_directory ${man_out}
        COMMAND ${GZIP_PROGRAM} -9nc ${console_page} > ${man_out}/delaygate.1.gz
        DEPENDS ${console_page} VERBATIM)
    list(APPEND man_files ${man_out}/delaygate.1.gz)
    install(FILES ${man_out}/delaygate.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
            COMPONENT console)
  endif()
  add_custom_target(delaygate_man_pages ALL DEPENDS ${man_files})
  install(DIRECTORY ${man_out}/man3 DESTINATION ${CMAKE_INSTALL_MANDIR} COMPONENT development)
elseif(DELAYGATE_DEBIAN_PACKAGES)
  message(FATAL_ERROR "The Debian packages need gzip for their man pages")
endif()

install(EXPORT delaygateTargets NAMESPACE delaygate:: DESTINATION ${config_dir}
        COMPONENT development)
configure_package_config_file(cmake/delaygateConfig.cmake.in
    ${CMAKE_CURRENT_BINARY_DIR}/delaygateConfig.cmake INSTALL_DESTINATION ${config_dir})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/delaygateConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/delaygateConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/delaygateConfigVersion.cmake
        DESTINATION ${config_dir} COMPONENT development)

# The prefix is the one given at install time (cmake --install --prefix),
# written out so that pkg-config prints clean paths. A tree moved after its
# install is read with pkg-config --define-prefix, which finds the prefix
# from where the file lies. The file is made in two steps: everything else
# now, the prefix when it is installed.
set(DELAYGATE_PC_PREFIX "@DELAYGATE_PC_PREFIX@")
set(DELAYGATE_PC_CFLAGS "")
if(BUILD_SHARED_LIBS)
  set(DELAYGATE_PC_CFLAGS " -DDELAYGATE_SHARED")
endif()
# The description names what this build is: its slot count and time base.
set(DELAYGATE_PC_DESCRIPTION "Non-blocking polled delay timer in hundredths of a second: \
${DELAYGATE_SLOT_COUNT} numbered slots and timers of the caller's own, \
${DELAYGATE_TIME_BASE_CONFIG_NAME} time base")
configure_file(cmake/delaygate.pc.in ${CMAKE_CURRENT_BINARY_DIR}/delaygate.pc.in @ONLY)
install(CODE "
  set(DELAYGATE_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
  configure_file(\"${CMAKE_CURRENT_BINARY_DIR}/delaygate.pc.in\"
                 \"${CMAKE_CURRENT_BINARY_DIR}/pc-install/delaygate.pc\" @ONLY)
  file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${pc_dir}\" TYPE FILE
       FILES \"${CMAKE_CURRENT_BINARY_DIR}/pc-install/delaygate.pc\")
" COMPONENT development)
