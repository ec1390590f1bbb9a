# Run by CPack on the staged files before it makes the package: moves the
# debugging symbols of every ELF file to
# <package directory>/debug-symbols/usr/lib/debug/.build-id/, where gdb
# looks for them by build id, and strips the file the way Debian's own
# packages are stripped.
set(debug_root "${CPACK_PACKAGE_DIRECTORY}/debug-symbols")
file(REMOVE_RECURSE "${debug_root}")
file(GLOB_RECURSE staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_DIRECTORY}/*")
foreach(file IN LISTS staged)
  if(IS_SYMLINK "${file}")
    continue()
  endif()
  file(READ "${file}" magic LIMIT 4 HEX)
  if(NOT magic STREQUAL "7f454c46")
    continue()
  endif()
  execute_process(COMMAND readelf -n "${file}" OUTPUT_VARIABLE notes COMMAND_ERROR_IS_FATAL ANY)
  if(NOT notes MATCHES "Build ID: ([0-9a-f][0-9a-f])([0-9a-f]+)")
    message(FATAL_ERROR "${file} has no build id")
  endif()
  set(debug "${debug_root}/usr/lib/debug/.build-id/${CMAKE_MATCH_1}/${CMAKE_MATCH_2}.debug")
  get_filename_component(debug_dir "${debug}" DIRECTORY)
  file(MAKE_DIRECTORY "${debug_dir}")
  execute_process(COMMAND objcopy --only-keep-debug --compress-debug-sections "${file}" "${debug}"
                  COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND objcopy --remove-section=.comment --remove-section=.note
                          --strip-unneeded "${file}"
                  COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND objcopy "--add-gnu-debuglink=${debug}" "${file}"
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()
