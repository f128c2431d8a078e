# Run by cpack (CPACK_PRE_BUILD_SCRIPTS) on the files staged for the Debian package, before it is
# made: the manual page compressed as Debian policy asks (gzip -9n: no name, no time stamp, so
# the package is the same for the same sources), and the copyright file in the machine-readable
# format, with the license text of LICENSE. cmake --install itself is left as it is.
file(GLOB_RECURSE pages "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/trelvix.1")
foreach(page ${pages})
  execute_process(COMMAND gzip -9n -f "${page}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip -9n ${page} failed")
  endif()
endforeach()

file(GLOB_RECURSE programs "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/trelvix")
list(LENGTH programs found)
if(NOT found EQUAL 1)
  message(FATAL_ERROR "no single bin/trelvix staged under ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
get_filename_component(prefix "${programs}" DIRECTORY)
get_filename_component(prefix "${prefix}" DIRECTORY)

# The license: the lines of LICENSE after its title and copyright line, each indented by a
# blank and an empty line as " .", as the format wants.
file(STRINGS "${CPACK_TRELVIX_LICENSE_FILE}" lines)
set(text "")
set(started OFF)
foreach(line IN LISTS lines)
  if(line MATCHES "^Permission is hereby granted")
    set(started ON)
  endif()
  if(started)
    if(line STREQUAL "")
      string(APPEND text " .\n")
    else()
      string(APPEND text " ${line}\n")
    endif()
  endif()
endforeach()
set(copyright "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: trelvix
Upstream-Contact: ${CPACK_PACKAGE_CONTACT}

Files: *
Copyright: 2026 The Trelvix developers
License: Expat
${text}")
file(MAKE_DIRECTORY "${prefix}/share/doc/trelvix")
file(WRITE "${prefix}/share/doc/trelvix/copyright" "${copyright}")
file(CHMOD "${prefix}/share/doc/trelvix/copyright" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
