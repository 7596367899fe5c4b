# Installing the two programs with their manual pages, and the Debian package
# made from that installation by `cpack -G DEB`.
include(GNUInstallDirs)

install(TARGETS zelto riplo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The device modules are zelto's own, loaded by path: not for the dynamic
# linker's search (so no ldconfig), hence a directory below its standard ones.
install(TARGETS ${ZELTO_DEVICE_MODULES} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/zelto/devices)
# The GDAL reader's module, where GDAL was there to build it, beside them,
# where the program looks for it as for them.
if(TARGET zelto-gdal)
  install(TARGETS zelto-gdal LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/zelto/devices)
endif()
# So too the reader of the GeoTIFFs that libtiff alone reads.
if(TARGET zelto-tiff)
  install(TARGETS zelto-tiff LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/zelto/devices)
endif()
# A stripped install (cpack's, or --strip) also drops the compilers' version
# notes in .comment from every ELF file installed so far, as Debian strips.
install(CODE "
if(CMAKE_INSTALL_DO_STRIP)
  foreach(listed IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
    set(installed \"\$ENV{DESTDIR}\${listed}\")
    file(READ \"\${installed}\" magic LIMIT 4 HEX)
    if(magic STREQUAL \"7f454c46\")
      execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment \"\${installed}\"
        COMMAND_ERROR_IS_FATAL ANY)
    endif()
  endforeach()
endif()
")

# The pages are installed compressed, as Debian keeps them; -n leaves the
# name and time out of the header, so the same page gives the same bytes.
find_program(GZIP_PROGRAM gzip REQUIRED)
set(zelto_pages zelto.1 riplo.1)
set(zelto_compressed_pages "")
foreach(page IN LISTS zelto_pages)
  set(source ${PROJECT_SOURCE_DIR}/man/${page})
  set(compressed ${CMAKE_BINARY_DIR}/man/${page}.gz)
  add_custom_command(OUTPUT ${compressed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND ${GZIP_PROGRAM} -9 -n -c ${source} > ${compressed}
    DEPENDS ${source}
    COMMENT "Compressing the manual page ${page}"
    VERBATIM)
  list(APPEND zelto_compressed_pages ${compressed})
endforeach()
add_custom_target(manpages ALL DEPENDS ${zelto_compressed_pages})
install(FILES ${zelto_compressed_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The copyright file (Debian's machine-readable format) and the changelog, in
# Debian's changelog format and compressed the same way, beside each other in
# share/doc/zelto, where Debian expects them of every package. The package's
# version has no Debian revision, so the changelog is changelog.gz.
set(zelto_changelog ${CMAKE_BINARY_DIR}/doc/changelog.gz)
add_custom_command(OUTPUT ${zelto_changelog}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/doc
  COMMAND ${GZIP_PROGRAM} -9 -n -c ${PROJECT_SOURCE_DIR}/packaging/changelog > ${zelto_changelog}
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog
  COMMENT "Compressing the changelog"
  VERBATIM)
add_custom_target(changelog ALL DEPENDS ${zelto_changelog})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${zelto_changelog}
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_NAME zelto)
set(CPACK_PACKAGE_VENDOR "The zelto developers")
set(CPACK_PACKAGE_CONTACT "The zelto developers <zelto@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "view a grid of numbers as a surface")
set(CPACK_PACKAGE_DESCRIPTION
  "zelto reads a grid file, a table of numbers given row by row, rescales its\n"
  "values, asks for a drawing scale and draws the grid as a stack of filled row\n"
  "profiles seen obliquely from the front, in a window, in the terminal or into\n"
  "a PNG file. riplo writes a sample grid of sin(x*y) for it to show.")
string(CONCAT CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The Depends line is what dpkg-shlibdeps finds the binaries linked against.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
