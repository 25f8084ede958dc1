# Checks that the C and C++ sources below the named directories are laid out
# as the repository's .clang-format says: clang-format --dry-run --Werror
# over them, failing with its report of every line that would change.
#   cmake -DCLANG_FORMAT=... -DSOURCE_DIR=... "-DDIRECTORIES=host;tests;..."
#         -P CheckFormat.cmake
execute_process(COMMAND ${CLANG_FORMAT} --version OUTPUT_VARIABLE version RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT version MATCHES "version 14\\.")
  # another version lays some constructs out otherwise
  message(FATAL_ERROR "${CLANG_FORMAT} is not clang-format 14: ${version}")
endif()

set(sources)
foreach(dir ${DIRECTORIES})
  foreach(ext c cc cpp h hpp)
    file(GLOB_RECURSE found LIST_DIRECTORIES false ${SOURCE_DIR}/${dir}/*.${ext})
    list(APPEND sources ${found})
  endforeach()
endforeach()
list(SORT sources)
list(LENGTH sources count)
if(count EQUAL 0)
  message(FATAL_ERROR "no sources under ${DIRECTORIES} in ${SOURCE_DIR}")
endif()

execute_process(COMMAND ${CLANG_FORMAT} --style=file --dry-run --Werror ${sources}
  WORKING_DIRECTORY ${SOURCE_DIR} RESULT_VARIABLE rc ERROR_VARIABLE report)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "not in the layout of .clang-format (clang-format -i the files):\n${report}")
endif()
message(STATUS "${count} files in the layout of .clang-format")
