# Run by CPack on the staged tree before it makes the package: a package
# needs the door's changing files apart from /usr, and Debian's man pages
# are compressed.
if(NOT CPACK_LOTRIN_STATE_DIR)
  message(FATAL_ERROR "a package needs -DLOTRIN_STATE_DIR=/var/lib/lotrin (the door's changing files "
                      "cannot stay under /usr): configure the build with it")
endif()
file(GLOB_RECURSE pages "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/man/man[0-9]/*.[0-9]")
foreach(page ${pages})
  execute_process(COMMAND gzip -9nf "${page}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cannot compress ${page}")
  endif()
endforeach()
