# Debian packages with CPack's DEB generator, one per install component:
#   libdelaygate1     the shared library, named after its soname
#   libdelaygate-dev  headers, static library, the .so link, CMake package, pkg-config
#   delaygate         the console, with its man page
# Each carries a copyright file and a changelog in /usr/share/doc. The build
# is configured with -DCMAKE_INSTALL_PREFIX=/usr, so that GNUInstallDirs
# gives the multiarch library directory. scripts/debian-packages drives it.
include(GNUInstallDirs)

set(DELAYGATE_MAINTAINER "The delaygate developers <delaygate@example.org>")
set(debian_dir ${PROJECT_SOURCE_DIR}/packaging/debian)
set(debian_out ${CMAKE_CURRENT_BINARY_DIR}/debian)

# The copyright file: the machine-readable header, and the license's text
# from LICENSE as its License paragraph (indented; empty lines as " .").
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
string(REGEX REPLACE "^.*\n(Permission )" "\\1" license "${license}")
string(REGEX REPLACE "\n+$" "" license "${license}")
string(REGEX REPLACE "\n\n" "\n.\n" license "${license}")
string(REGEX REPLACE "\n" "\n " license "${license}")
set(DELAYGATE_LICENSE_TEXT " ${license}")
configure_file(${debian_dir}/copyright.in ${debian_out}/copyright @ONLY)

# The changelog, compressed as Debian wants it: no name or time stamp in
# the gzip header, so the packages build the same each time.
find_program(GZIP_PROGRAM gzip REQUIRED)
add_custom_command(OUTPUT ${debian_out}/changelog.gz
    COMMAND ${GZIP_PROGRAM} -9nc ${debian_dir}/changelog > ${debian_out}/changelog.gz
    DEPENDS ${debian_dir}/changelog VERBATIM)
add_custom_target(delaygate_debian_files ALL DEPENDS ${debian_out}/changelog.gz)
# The man pages come with every install (cmake/install.cmake).

set(components library development console)
set(package_library libdelaygate${PROJECT_VERSION_MAJOR})
set(package_development libdelaygate-dev)
set(package_console delaygate)
foreach(component IN LISTS components)
  set(doc ${CMAKE_INSTALL_DATADIR}/doc/${package_${component}})
  install(FILES ${debian_out}/copyright ${debian_out}/changelog.gz
          DESTINATION ${doc} COMPONENT ${component})
endforeach()
install(FILES ${debian_dir}/libdelaygate1.lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME ${package_library}
        COMPONENT library)
install(FILES ${debian_dir}/delaygate.lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME ${package_console}
        COMPONENT console)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME delaygate)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${DELAYGATE_MAINTAINER})
# CPack's own default: the first line of each component's description is
# then its package's synopsis, not the project's one-line description.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CMAKE_PROJECT_NAME} built using CMake")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${components})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "")

set(CPACK_DEBIAN_LIBRARY_PACKAGE_NAME ${package_library})
set(CPACK_DEBIAN_LIBRARY_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
# The symbols file: every exported function with the version that first
# had it, so that a package built against a newer symbol depends on that
# version. scripts/debian-packages checks it against the library.
configure_file(${debian_dir}/libdelaygate1.symbols ${debian_out}/symbols COPYONLY)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_CONTROL_EXTRA "${debian_dir}/triggers;${debian_out}/symbols")
set(CPACK_DEBIAN_LIBRARY_DESCRIPTION
    "non-blocking polled delay timer in hundredths of a second\n\
delaygate times delays and periods for code that runs in a polling loop\n\
and must wait without stopping: each poll answers whether a timer's delay\n\
still runs, and arms it anew once it is over. Timers are 4-byte values of\n\
the caller's own or one of 100 numbered slots, timed by the local time of\n\
day. The library is lock-free, allocates nothing and is callable from C\n\
and C++.\n\
.\n\
This package contains the shared library.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME ${package_development})
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "${package_library} (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
    "non-blocking polled delay timer in hundredths of a second - development\n\
delaygate times delays and periods for code that runs in a polling loop\n\
and must wait without stopping: each poll answers whether a timer's delay\n\
still runs, and arms it anew once it is over.\n\
.\n\
This package contains the C and C++17 headers, the static library, and\n\
the files that CMake's find_package and pkg-config use.")

set(CPACK_DEBIAN_CONSOLE_PACKAGE_NAME ${package_console})
set(CPACK_DEBIAN_CONSOLE_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_CONSOLE_DESCRIPTION
    "console for trying the delaygate polled delay timer by hand\n\
The delaygate console asks for a slot number and a delay in hundredths of\n\
a second, polls the delaygate timer once with them, and prints the call\n\
with its result: -1 while the slot's delay runs, 0 once it is over.")

include(CPack)
